// The recorder's frame picker: which frames of the pending picture go to
// the file, at which moments and for how long, for each way a run goes.
#include "frame_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc_constants.h"

namespace {

// Moments go into the picker in nanoseconds.
constexpr int64_t kMs = 1000000;
constexpr int64_t kMinute = 60000 * kMs;

// What the recorder tells the picker, in the order it does.
struct Step {
  // kPicture calls Picture, kFlush calls EndPending and kFinish calls Finish, each with the step's
  // moment.
  enum Kind { kPicture, kFlush, kFinish } kind;
  int64_t ns;
};

struct Case {
  std::string name;
  PickerSettings settings;
  std::vector<Step> steps;
  std::vector<PickedFrame> frames;  // every frame given out, in order
};

// The first two numbers are the file's time unit as a fraction of a second, here 1/100000. The
// third is the least distance between frames in those units: 1 here, and 2 hundredths for GIF.
constexpr PickerSettings kVideo{1, 100000, 1, 0, INT64_MAX};  // MP4, WebM, MKV, APNG
constexpr PickerSettings kGif{1, 100, 2, 0, INT64_MAX};

// Works on its own copy, so kVideo and kGif keep their open span.
PickerSettings Span(PickerSettings settings, int64_t from_ns, int64_t to_ns) {
  settings.from_ns = from_ns;
  settings.to_ns = to_ns;
  return settings;
}

// Retrace n of the emulated VGA, and the same in the file's units.
constexpr int64_t Retrace(int n) { return n * kFrameNs; }
// Rounds down, which is where the extra 1 in the expected values comes from. A frame is a little
// over 1426 units, so a frame before 1500000 falls between two units and rounds down to 1500000 -
// 1426 - 1 = 1498573, leaving 1427 for the last frame.
constexpr int64_t Units(int64_t ns) { return ns / 10000; }  // 1/100000 s

// A frame can be given out only once its end is known, so a list without kFinish keeps its last
// picture back: three retraces give two frames. For GIF, retraces 0, 1, 2 and 4 fall on hundredths
// 0, 1, 2 and 5; the second is too close to the first, so the frames are 0 to 2 and 2 to 5. In the
// first span case the end at 3000 ms is cut to 2000 ms, 100000 units after the start.
const Case kCases[] = {
    {"two pictures: each lasts until the next, the last until the end",
     kVideo,
     {{Step::kPicture, 0}, {Step::kPicture, 100 * kMs}, {Step::kFinish, 110 * kMs}},
     {{0, 10000}, {10000, 1000}}},
    {"a picture held long before the end shows again a frame before it",
     kVideo,
     {{Step::kPicture, 0}, {Step::kFinish, 15000 * kMs}},
     {{0, 1500000 - Units(kFrameNs) - 1}, {1500000 - Units(kFrameNs) - 1, Units(kFrameNs) + 1}}},
    {"a picture less than a frame before the end is the last frame alone",
     kVideo,
     {{Step::kPicture, 0}, {Step::kPicture, 1000 * kMs}, {Step::kFinish, 1010 * kMs}},
     {{0, 100000}, {100000, 1000}}},
    {"a picture at the very end lasts the least the file keeps",
     kVideo,
     {{Step::kPicture, 0}, {Step::kPicture, 10 * kMs}, {Step::kFinish, 10 * kMs}},
     {{0, 1000}, {1000, 1}}},
    {"no picture, no frame", kVideo, {{Step::kFinish, 1000 * kMs}}, {}},
    {"GIF: pictures closer than two hundredths are merged into the first",
     kGif,
     {{Step::kPicture, 0},
      {Step::kPicture, Retrace(1)},
      {Step::kPicture, Retrace(2)},
      {Step::kFinish, Retrace(4)}},
     {{0, 2}, {2, 3}}},
    {"GIF: the repeat before the end is two hundredths before it",
     kGif,
     {{Step::kPicture, 0}, {Step::kFinish, 1000 * kMs}},
     {{0, 98}, {98, 2}}},
    {"other formats keep every retrace",
     kVideo,
     {{Step::kPicture, Retrace(0)}, {Step::kPicture, Retrace(1)}, {Step::kPicture, Retrace(2)}},
     {{0, 1426}, {1426, 1427}}},
    {"a held picture goes in again every ten minutes",
     kVideo,
     {{Step::kPicture, 0}, {Step::kFinish, 25 * kMinute}},
     {{0, 60000000},
      {60000000, 60000000},
      {120000000, 30000000 - Units(kFrameNs) - 1},
      {150000000 - Units(kFrameNs) - 1, Units(kFrameNs) + 1}}},
    {"a flush ends the pending picture now and keeps it on",
     kVideo,
     {{Step::kPicture, 0},
      {Step::kFlush, 500 * kMs},
      {Step::kPicture, 600 * kMs},
      {Step::kFinish, 610 * kMs}},
     {{0, 50000}, {50000, 10000}, {60000, 1000}}},
    {"a flush within the least distance waits",
     kGif,
     {{Step::kPicture, 0}, {Step::kFlush, 15 * kMs}, {Step::kFlush, 25 * kMs}, {Step::kFinish, 40 * kMs}},
     {{0, 2}, {2, 2}}},
    {"the span: pictures before its start show from its start, moments count from there",
     Span(kVideo, 1000 * kMs, 2000 * kMs),
     {{Step::kPicture, 0},
      {Step::kPicture, 500 * kMs},
      {Step::kFlush, 900 * kMs},
      {Step::kPicture, 1500 * kMs},
      {Step::kFinish, 3000 * kMs}},
     {{0, 50000}, {50000, 50000 - Units(kFrameNs) - 1}, {100000 - Units(kFrameNs) - 1, Units(kFrameNs) + 1}}},
    {"the span: a run that ends before its end ends the file there",
     Span(kVideo, 1000 * kMs, 2000 * kMs),
     {{Step::kPicture, 1200 * kMs}, {Step::kFinish, 1205 * kMs}},
     {{20000, 500}}},
};

// Makes every entry of kCases a test of its own, so one failing case does not stop the others.
class FramePickerTest : public testing::TestWithParam<Case> {};

TEST_P(FramePickerTest, GivesTheFrames) {
  const Case& c = GetParam();
  FramePicker picker(c.settings);
  std::vector<PickedFrame> frames;
  for (const Step& step : c.steps) {
    // Starts empty for each step, and only the call that fits the step's kind fills it.
    std::vector<PickedFrame> out;
    if (step.kind == Step::kPicture) out = picker.Picture(step.ns);
    if (step.kind == Step::kFlush) out = picker.EndPending(step.ns);
    if (step.kind == Step::kFinish) out = picker.Finish(step.ns);
    // Frames are gathered over the whole run, since a single call may give none or several: the
    // finish after 25 minutes has to account for four.
    frames.insert(frames.end(), out.begin(), out.end());
  }
  // Must stop the test on a mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(frames.size(), c.frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].pts, c.frames[i].pts) << "frame " << i;
    EXPECT_EQ(frames[i].duration, c.frames[i].duration) << "frame " << i;
  }
  // The frames follow each other without a gap or an overlap.
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_EQ(frames[i].pts, frames[i - 1].pts + frames[i - 1].duration);
}

// Test names may hold only letters, digits and underscores, so everything else in a case's name
// becomes an underscore. Names that differ only in such characters would collide, and each must be
// unique.
INSTANTIATE_TEST_SUITE_P(Cases, FramePickerTest, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // have.
  for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// The span includes its start and excludes its end: 2000 ms is already over, while a picture that
// ends at exactly 1000 ms no longer counts as before the start. No picture is fed in, so both
// answers come from the settings and the moment alone.
TEST(FramePicker, TheEndOfTheSpanIsOver) {
  FramePicker picker(Span(kVideo, 1000 * kMs, 2000 * kMs));
  EXPECT_FALSE(picker.Over(1999 * kMs));
  EXPECT_TRUE(picker.Over(2000 * kMs));
  EXPECT_TRUE(picker.EndsBeforeStart(999 * kMs));
  EXPECT_FALSE(picker.EndsBeforeStart(1000 * kMs));
}

}  // namespace
