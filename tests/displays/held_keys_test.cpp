// Host keys that arrive faster than the program reads them (a pasted line)
// wait for room in the BIOS buffer instead of being dropped.
#include "held_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "machine.h"
#include "testing.h"

namespace {

// Reads every key the buffer and the held keys have, as characters.
std::string ReadAll(HeldKeys& held) {
  std::string got;
  for (;;) {
    held.Deliver();
    if (!BiosKeyAvailable()) return got;
    got += static_cast<char>(BiosReadKey() & 0xFF);
  }
}

TEST(HeldKeys, KeysBeyondTheBufferArriveInOrderAsTheProgramReads) {
  std::string got;
  RunTestProgram({}, [&] {
    HeldKeys held;
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123")) held.Press(static_cast<uint8_t>(c), 0);
    EXPECT_FALSE(held.empty());
    got = ReadAll(held);
    EXPECT_TRUE(held.empty());
  });
  EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz0123");
}

TEST(HeldKeys, CtrlBreakEmptiesTheBufferAndTheHeldKeys) {
  std::string got;
  RunTestProgram({}, [&] {
    HeldKeys held;
    for (int i = 0; i < 20; ++i) held.Press('a', 0x1E);
    held.PressCtrlBreak();
    held.Press('z', 0x2C);
    got = ReadAll(held);
  });
  EXPECT_EQ(got, std::string("\0z", 2));  // the break's own key, then what came after it
}

TEST(HeldKeys, AtMostTheLimitWaitsBehindAFullBuffer) {
  size_t count = 0;
  RunTestProgram({}, [&] {
    HeldKeys held;
    for (int i = 0; i < 1000; ++i) held.Press('x', 0x2D);
    count = ReadAll(held).size();
  });
  EXPECT_EQ(count, 15 + HeldKeys::kLimit);
}

}  // namespace
