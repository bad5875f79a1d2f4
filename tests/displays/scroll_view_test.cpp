// The scrolled-back view: where it stands as the scrollback grows, and
// what it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scroll_view.h"

namespace {

// Kept rows whose first cell holds their number (as a character from 'a').
std::vector<uint8_t> kept_cells;
const uint8_t* KeptRow(size_t index) { return kept_cells.data() + index * kTextRowBytes; }

ScrollbackState Kept(size_t rows, uint64_t total, uint64_t history = 1) {
  kept_cells.assign(rows * kTextRowBytes, ' ');
  for (size_t r = 0; r < rows; ++r)
    kept_cells[r * kTextRowBytes] = static_cast<uint8_t>('a' + (total - rows + r) % 26);
  return ScrollbackState{rows, total, history};
}

TEST(ScrollViewTest, ScrollsWithinTheKeptRowsAndReturnsLiveAtTheBottom) {
  ScrollView view;
  const ScrollbackState kept = Kept(10, 10);
  view.Scroll(3, kept);
  EXPECT_EQ(view.back(), 3u);
  view.Scroll(100, kept);
  EXPECT_EQ(view.back(), 10u);
  view.Scroll(-4, kept);
  EXPECT_EQ(view.back(), 6u);
  view.Scroll(-100, kept);
  EXPECT_TRUE(view.live());
}

TEST(ScrollViewTest, StaysOnItsRowsAsMoreLeaveTheScreen) {
  const struct {
    const char* name;
    ScrollbackState later;
    size_t back;
  } cases[] = {
      {"two more rows push it back by two", {12, 12, 1}, 6},
      {"rows dropped at the bound leave it at the oldest", {10, 14, 1}, 8},
      {"far more rows than kept: the oldest", {10, 100, 1}, 10},
      {"a new history: live", {2, 2, 2}, 0},
  };
  for (const auto& c : cases) {
    ScrollView view;
    view.Scroll(4, Kept(10, 10));
    view.Follow(c.later);
    EXPECT_EQ(view.back(), c.back) << c.name;
  }
  // Live, it stays live.
  ScrollView view;
  view.Follow(Kept(10, 10));
  view.Follow(Kept(12, 12));
  EXPECT_TRUE(view.live());
}

TEST(ScrollViewTest, ShowsKeptRowsAboveTheTopOfTheScreenWithoutTheCursor) {
  std::vector<uint8_t> screen(26 * kTextRowBytes, ' ');
  for (int r = 0; r < 26; ++r) screen[r * kTextRowBytes] = static_cast<uint8_t>('A' + r);
  VideoState video;
  video.text = screen.data();
  video.rows = 25;
  video.cursor_start = 6;
  const ScrollbackState kept = Kept(5, 5);
  ScrollView view;
  EXPECT_EQ(view.Compose(video, kept, KeptRow).text, screen.data());
  view.Scroll(3, kept);
  const VideoState shown = view.Compose(video, kept, KeptRow);
  std::string firsts;
  for (int r = 0; r < 25; ++r) firsts.push_back(static_cast<char>(shown.text[r * kTextRowBytes]));
  EXPECT_EQ(firsts, "cdeABCDEFGHIJKLMNOPQRSTUV");
  EXPECT_TRUE(shown.cursor_hidden());
  // The picture mode has no kept rows to show.
  video.mode = kGraphicsMode;
  EXPECT_EQ(view.Compose(video, kept, KeptRow).text, screen.data());
}

TEST(ScrollViewTest, TheThumbStandsWhereTheViewIs) {
  const struct {
    size_t back, kept;
    int first, end;
  } cases[] = {
      {75, 75, 0, 100},       // at the oldest of 75 kept rows and 25 shown: the top quarter
      {0, 75, 300, 400},      // live: the bottom quarter
      {10, 3975, 396, 399},   // a long history: a thin thumb near the bottom
      {0, 399975, 399, 400},  // a very long one: one unit, never none
  };
  for (const auto& c : cases) {
    int first = 0, end = 0;
    ScrollView::Thumb(c.back, c.kept, 25, 400, first, end);
    EXPECT_EQ(first, c.first) << c.back << " of " << c.kept;
    EXPECT_EQ(end, c.end) << c.back << " of " << c.kept;
  }
}

// Shift+PgUp and Shift+PgDn page the view only where there is something
// to page to; otherwise they are the program's PgUp and PgDn.
TEST(ScrollViewTest, TakesShiftPageKeysOnlyWhereTheyMoveTheView) {
  const struct {
    const char* name;
    size_t kept, back;
    int mode;
    bool up, down;
  } cases[] = {
      {"nothing kept", 0, 0, 3, false, false},
      {"rows kept, live", 10, 0, 3, true, false},
      {"rows kept, scrolled back", 10, 4, 3, true, true},
      {"the picture mode", 10, 0, kGraphicsMode, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScrollbackState kept = Kept(c.kept, c.kept);
    VideoState video;
    video.mode = c.mode;
    ScrollView view;
    view.Scroll(static_cast<int64_t>(c.back), kept);
    EXPECT_EQ(view.TakesPageKey(true, kept, video), c.up);
    EXPECT_EQ(view.TakesPageKey(false, kept, video), c.down);
  }
}

}  // namespace
