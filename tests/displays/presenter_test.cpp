// The presenter's decisions: what shows, in which blink phase, and what
// changed since the picture presented before.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "adapter_state.h"
#include "presenter.h"

namespace {

constexpr int64_t kStart = 5 * kFrameNs;  // the presenter's start on the caller's clock
constexpr int64_t kPeriod = 16 * kFrameNs;

constexpr int Cell(int column, int row) { return row * kTextColumns + column; }

void ShowCursor(AdapterState& a, int column, int row) {
  a.video.cursor_start = 6;
  a.video.cursor_end = 7;
  a.video.cursor_column = column;
  a.video.cursor_row = row;
}

// The states and changes of the cases below.
void CursorAt0x0(AdapterState& a, Presenter&) { ShowCursor(a, 0, 0); }
void CursorAt4x4(AdapterState& a, Presenter&) { ShowCursor(a, 4, 4); }
void CursorAt7x7(AdapterState& a, Presenter&) { ShowCursor(a, 7, 7); }
void CursorTo9x2(AdapterState& a, Presenter&) { ShowCursor(a, 9, 2); }
void CursorTo5x4(AdapterState& a, Presenter&) { ShowCursor(a, 5, 4); }
void CursorHidden(AdapterState& a, Presenter&) { a.video.cursor_start = 0x20; }
void Character(AdapterState& a, Presenter&) { a.Put(5, 3, 'A', 0x07); }
void LastAttribute(AdapterState& a, Presenter&) { a.Put(79, 24, ' ', 0x10); }
void Blinking(AdapterState& a, Presenter&) { a.Put(1, 1, 'B', 0x87); }
void CursorAndBlinking(AdapterState& a, Presenter& p) {
  CursorAt4x4(a, p);
  Blinking(a, p);
}
void Glyph(AdapterState& a, Presenter&) { a.Glyph('A', 3, 0x18); }
void DacEntry(AdapterState& a, Presenter&) { a.dac[200] ^= 1; }
void AttributePalette(AdapterState& a, Presenter&) { a.palette[3] ^= 1; }
void FiftyRows(AdapterState& a, Presenter&) { a.video.rows = 50, a.video.char_height = 8; }
void PictureMode(AdapterState& a, Presenter&) { a.video.mode = kGraphicsMode; }
void PictureModeAndCursor(AdapterState& a, Presenter& p) {
  PictureMode(a, p);
  CursorAt0x0(a, p);
}
void Pixel(AdapterState& a, Presenter&) { a.pixels[1234] ^= 1; }
void TextAndCursor(AdapterState& a, Presenter&) {
  a.Put(0, 0, 'X', 0x87);
  ShowCursor(a, 3, 3);
}
void Forgotten(AdapterState&, Presenter& p) { p.Forget(); }

// Each case presents a state at the start, changes it (or only the
// moment) and presents it again: the second answer is the case's.
TEST(PresenterTest, DecidesWhatChangedSinceTheLastPicture) {
  using Change = Presenter::Change;
  constexpr CursorBlink kDrawn = CursorBlink::kDrawn, kTerminal = CursorBlink::kTerminal;
  constexpr Change kNothing = Change::kNothing, kCells = Change::kCells, kWhole = Change::kWhole;
  using Step = void (*)(AdapterState&, Presenter&);
  const struct Case {
    const char* name;
    CursorBlink cursor;
    Step before, change;
    int64_t later_ns;  // the second presentation's moment after the start
    bool cells_ok;     // the backend can draw cells alone
    Change expected;
    bool blink_on;
    std::set<int> cells = {};  // with kCells
  } cases[] = {
      {"the same picture", kDrawn, nullptr, nullptr, 0, true, kNothing, true},
      {"nothing blinks: a blink later the same", kDrawn, nullptr, nullptr, kPeriod, true, kNothing, true},
      {"a character", kDrawn, nullptr, Character, 1, true, kCells, true, {Cell(5, 3)}},
      {"the last cell's attribute", kDrawn, nullptr, LastAttribute, 1, true, kCells, true, {Cell(79, 24)}},
      {"a character, no cells alone", kDrawn, nullptr, Character, 1, false, kWhole, true},
      {"the cursor moved", kDrawn, CursorAt0x0, CursorTo9x2, 1, true, kCells, true, {Cell(0, 0), Cell(9, 2)}},
      {"the cursor hidden", kDrawn, CursorAt7x7, CursorHidden, 1, true, kCells, true, {Cell(7, 7)}},
      // At a toggle the cursor's cell is drawn again too, shown or not.
      {"text blinks off", kDrawn, Blinking, nullptr, kPeriod, true, kCells, false, {Cell(1, 1), Cell(0, 0)}},
      {"blinking text, before the toggle", kDrawn, Blinking, nullptr, kPeriod - 1, true, kNothing, true},
      {"blinking text, on again", kDrawn, Blinking, nullptr, 2 * kPeriod, true, kNothing, true},
      {"the drawn cursor off", kDrawn, CursorAt4x4, nullptr, kPeriod, true, kCells, false, {Cell(4, 4)}},
      {"the terminal's cursor not counted", kTerminal, CursorAt4x4, nullptr, kPeriod, false, kNothing, true},
      {"blinking text on the terminal", kTerminal, CursorAndBlinking, nullptr, kPeriod, false, kWhole, false},
      {"the terminal's cursor moved", kTerminal, CursorAt4x4, CursorTo5x4, 1, false, kWhole, true},
      {"a glyph", kDrawn, nullptr, Glyph, 1, true, kWhole, true},
      {"a DAC entry", kDrawn, nullptr, DacEntry, 1, true, kWhole, true},
      {"the attribute palette", kDrawn, nullptr, AttributePalette, 1, true, kWhole, true},
      {"50 rows", kDrawn, nullptr, FiftyRows, 1, true, kWhole, true},
      {"the picture mode", kDrawn, nullptr, PictureMode, 1, true, kWhole, true},
      {"a pixel", kDrawn, PictureMode, Pixel, 1, true, kWhole, true},
      {"the picture mode, no text", kDrawn, PictureMode, TextAndCursor, kPeriod, true, kNothing, true},
      {"a picture the backend lost", kDrawn, nullptr, Forgotten, 1, true, kWhole, true},
  };
  for (const Case& c : cases) {
    AdapterState a;
    Presenter presenter(c.cursor, kStart);
    if (c.before) c.before(a, presenter);
    EXPECT_EQ(presenter.Present(kStart, a.video, c.cells_ok).change, kWhole) << c.name;
    if (c.change) c.change(a, presenter);
    const Presenter::Picture& p = presenter.Present(kStart + c.later_ns, a.video, c.cells_ok);
    EXPECT_EQ(p.change, c.expected) << c.name;
    EXPECT_EQ(p.blink_on, c.blink_on) << c.name;
    if (c.expected == kCells) {
      EXPECT_EQ(std::set<int>(p.cells.begin(), p.cells.end()), c.cells) << c.name;
    }
    // What was presented is taken as shown: the same again is nothing.
    EXPECT_EQ(presenter.Present(kStart + c.later_ns, a.video, c.cells_ok).change, kNothing) << c.name;
  }
}

// The blink toggles every 16 frames from the presenter's start, and a
// display waiting for something else wakes at a toggle only while the
// picture it showed last blinks.
TEST(PresenterTest, WakesAtTheNextToggleOnlyWhileSomethingBlinks) {
  const struct {
    const char* name;
    CursorBlink cursor;
    void (*state)(AdapterState&, Presenter&);
    bool blinking;
  } states[] = {
      {"a still screen", CursorBlink::kDrawn, nullptr, false},
      {"the drawn cursor", CursorBlink::kDrawn, CursorAt0x0, true},
      {"the terminal's cursor", CursorBlink::kTerminal, CursorAt0x0, false},
      {"blinking text on the terminal", CursorBlink::kTerminal, Blinking, true},
      {"the picture mode", CursorBlink::kDrawn, PictureModeAndCursor, false},
  };
  const struct {
    int64_t now, next_toggle;
  } moments[] = {
      {kStart, kStart + kPeriod},
      {kStart + 1, kStart + kPeriod},
      {kStart + kPeriod - 1, kStart + kPeriod},
      {kStart + kPeriod, kStart + 2 * kPeriod},
      {kStart + 7 * kPeriod + 3, kStart + 8 * kPeriod},
  };
  for (const auto& s : states) {
    AdapterState a;
    Presenter presenter(s.cursor, kStart);
    if (s.state) s.state(a, presenter);
    EXPECT_FALSE(presenter.blinking()) << s.name;
    presenter.Present(kStart, a.video);
    EXPECT_EQ(presenter.blinking(), s.blinking) << s.name;
    for (const auto& m : moments) {
      EXPECT_EQ(presenter.NextToggle(m.now), m.next_toggle) << s.name << " at " << m.now;
      const int64_t far = m.now + 10 * kPeriod, near = m.now + 1;
      EXPECT_EQ(presenter.WakeAt(m.now, far), s.blinking ? m.next_toggle : far) << s.name << " at " << m.now;
      EXPECT_EQ(presenter.WakeAt(m.now, near), near) << s.name << " at " << m.now;
    }
  }
  Presenter presenter(CursorBlink::kDrawn, kStart);
  for (int period = 0; period < 4; ++period) {
    EXPECT_EQ(presenter.BlinkOn(kStart + period * kPeriod), period % 2 == 0) << period;
    EXPECT_EQ(presenter.BlinkOn(kStart + (period + 1) * kPeriod - 1), period % 2 == 0) << period;
  }
}

// Kept rows whose first cell holds a letter of their own.
std::vector<uint8_t> kept_cells;
const uint8_t* KeptRow(size_t index) { return kept_cells.data() + index * kTextRowBytes; }
ScrollbackState Kept(size_t rows) {
  kept_cells.assign(rows * kTextRowBytes, ' ');
  for (size_t r = 0; r < rows; ++r) kept_cells[r * kTextRowBytes] = static_cast<uint8_t>('a' + r % 26);
  return ScrollbackState{rows, rows, 1};
}

// The view scrolled back shows kept rows above the screen, always as a
// whole picture with its indicator; on the live screen kept rows alone
// change nothing.
TEST(PresenterTest, ShowsTheViewScrolledBackAsWholePictures) {
  using Change = Presenter::Change;
  AdapterState a;
  Presenter presenter(CursorBlink::kDrawn, kStart);
  ScrollbackState kept = Kept(10);
  EXPECT_EQ(presenter.Present(kStart, a.video, kept, KeptRow, true).change, Change::kWhole);
  kept = Kept(11);
  EXPECT_EQ(presenter.Present(kStart, a.video, kept, KeptRow, true).change, Change::kNothing)
      << "a row kept on the live screen";

  presenter.view().Scroll(2, kept);
  const Presenter::Picture& back = presenter.Present(kStart, a.video, kept, KeptRow, true);
  EXPECT_EQ(back.change, Change::kWhole);
  EXPECT_TRUE(back.scrolled_back);
  EXPECT_EQ(back.back, 2u);
  EXPECT_EQ(back.kept_rows, 11u);
  EXPECT_EQ(back.video.text[0], 'j') << "the top row shown is the ninth kept";
  EXPECT_EQ(back.video.text[kTextRowBytes], 'k');
  EXPECT_EQ(back.video.text[2 * kTextRowBytes], ' ') << "then the screen's top row";
  EXPECT_TRUE(back.video.cursor_hidden());
  EXPECT_EQ(presenter.Present(kStart, a.video, kept, KeptRow, true).change, Change::kNothing);

  // A change below the kept rows is drawn whole, never as cells, so that
  // the indicator stays.
  a.Put(0, 0, 'Z', 0x07);
  EXPECT_EQ(presenter.Present(kStart, a.video, kept, KeptRow, true).change, Change::kWhole);
  // A row that leaves the screen pushes the view back with it.
  kept = Kept(12);
  const Presenter::Picture& pushed = presenter.Present(kStart, a.video, kept, KeptRow, true);
  EXPECT_EQ(pushed.change, Change::kWhole);
  EXPECT_EQ(pushed.back, 3u);

  presenter.view().ReturnToLive();
  const Presenter::Picture& live = presenter.Present(kStart, a.video, kept, KeptRow, true);
  EXPECT_EQ(live.change, Change::kWhole);
  EXPECT_FALSE(live.scrolled_back);
  EXPECT_EQ(live.video.text, a.video.text);
}

// What RenderPicture draws is the frame a display would draw whole.
TEST(PresenterTest, RenderedPresentationsGiveTheWholeFrame) {
  AdapterState a;
  a.MakeBusy(3);
  Presenter presenter(CursorBlink::kDrawn, kStart);
  Frame shown;
  RenderPicture(presenter.Present(kStart, a.video, true), shown);
  a.Put(3, 3, 'q', 0x1E);
  a.video.cursor_column = 2;
  for (const int64_t later : {int64_t{1}, kPeriod, 3 * kPeriod + 9}) {
    const Presenter::Picture& p = presenter.Present(kStart + later, a.video, true);
    RenderPicture(p, shown);
    Frame whole;
    RenderFrame(a.video, p.blink_on, whole);
    EXPECT_TRUE(shown.rgb == whole.rgb) << later;
  }
}

}  // namespace
