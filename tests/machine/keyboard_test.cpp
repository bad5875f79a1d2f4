// The keyboard as programs read it, the key script, the clock and the
// console's Ctrl-Break.
#include <gtest/gtest.h>

#include <string>

#include "key_script.h"
#include "machine.h"
#include "testing.h"

namespace {

// Each script in the table must parse to exactly one key, whose two bytes are compared. Keys that
// type no character have ascii 0 and are told apart by scan code alone, while é has its code page
// byte 0x82 with scan 0.
TEST(KeyScript, NamesGiveThePcKeyboardsCodes) {
  struct Case {
    const char* script;
    uint8_t ascii, scan;
  } cases[] = {
      {"a", 'a', 0x1E},      {"Z", 'Z', 0x2C},         {"{{", '{', 0x1A},    {"}", '}', 0x1B},
      {"{Enter}", 13, 0x1C}, {"{Esc}", 27, 0x01},      {"{Up}", 0, 0x48},    {"{F1}", 0, 0x3B},
      {"{F12}", 0, 0x86},    {"{Ctrl-C}", 3, 0x2E},    {"{Alt-B}", 0, 0x30}, {"{PgDn}", 0, 0x51},
      {"é", 0x82, 0},        {"{backspace}", 8, 0x0E},
  };
  for (const Case& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, keys, error)) << c.script << ": " << error;
    ASSERT_EQ(keys.size(), 1u) << c.script;
    EXPECT_EQ(keys[0].ascii, c.ascii) << c.script;
    EXPECT_EQ(keys[0].scan, c.scan) << c.script;
  }
  std::vector<ScriptKey> keys;
  std::string error;
  // Waits add no key of their own. They sum onto the key that follows, so b gets 250 + 50 = 300,
  // and a key with no wait before it carries -1.
  ASSERT_TRUE(ParseKeyScript("a{wait:250}{wait:50}b{Ctrl-Break}", keys, error));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].delay_ms, -1);
  EXPECT_EQ(keys[1].delay_ms, 300);
  EXPECT_TRUE(keys[2].ctrl_break);
  // Two of these overflow: a number of twenty nines is past 64 bits, and the pair of long waits
  // also has a sum to deal with. Others hide line breaks inside a key name or number.
  for (const char* bad : {"{Enter", "{Bogus}", "{wait:}", "{wait:-4}", "{wait:12x}", "{Ctrl-1}", "\xff",
                          "{wait:99999999999999999999}a", "{wait:999999999999}{wait:999999999999}a",
                          "{Ent\ner}", "{wait:5\r\n}a", "\x01"}) {
    EXPECT_FALSE(ParseKeyScript(bad, keys, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    // A message may quote the script it refuses, as with "{Ent\ner}", but must stay on one line,
    // so no raw line break may reach it.
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << "one line: " << error;
  }
  // These bytes are well-formed UTF-8, yet no key types the character, so the message names it by
  // number: 0x2000 + 0x80 + 0x2C = U+20AC.
  ASSERT_FALSE(ParseKeyScript("\xe2\x82\xac", keys, error));
  EXPECT_NE(error.find("U+20AC"), std::string::npos) << error;
}

TEST(KeyScript, OnlyTheShortestFormOfACharacterIsUtf8) {
  // An overlong form would let one character pass for another ("/" here),
  // surrogates and numbers past U+10FFFF are no characters.
  for (const char* bad : {"\xc0\xaf", "\xc1\xbf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xe0\x9f\xbf",
                          "\xf0\x8f\xbf\xbf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80"}) {
    std::vector<ScriptKey> keys;
    std::string error;
    // Examples from the list: E0 9F BF decodes to 0x7FF, which fits in two bytes, ED A0 80 to the
    // surrogate U+D800, and F4 90 80 80 to 0x110000, one past the end.
    EXPECT_FALSE(ParseKeyScript(bad, keys, error)) << QuoteForMessage(bad);
    EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
  }
  // Characters in their shortest forms still type.
  std::vector<ScriptKey> keys;
  std::string error;
  // Five bytes make two keys: C3 A9 is é, and E2 96 91 is the shade U+2591, byte 0xB0 in the PC's
  // character set.
  ASSERT_TRUE(ParseKeyScript("\xc3\xa9\xe2\x96\x91", keys, error)) << error;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].ascii, 0x82);
  EXPECT_EQ(keys[1].ascii, 0xB0);
}

TEST(Messages, QuotedTextHasNoControlCharacters) {
  // Some literals are split because a hex escape takes every hex digit after it: "\x9b31m" in one
  // piece would read the 31 as part of the escape.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain C:\\ART\\*.ZVR", "plain C:\\ART\\*.ZVR"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
      {"\x1b"
       "[2Jgone",
       "\\x1B[2Jgone"},
      {"del\x7f", "del\\x7F"},
      {"c1 \xc2\x80 and \xc2\x9b"
       "31m",
       "c1 \\xC2\\x80 and \\xC2\\x9B31m"},                               // U+0080, U+009B in UTF-8
      {"\xc2\xa0\xc3\xa9\xe2\x96\x91", "\xc2\xa0\xc3\xa9\xe2\x96\x91"},  // U+00A0 and on stay
      {"raw \x9b and \xff", "raw \\x9B and \\xFF"},                      // bytes that are not UTF-8
      {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
      {"cut \xe2\x96", "cut \\xE2\\x96"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteForMessage(c.text), c.quoted) << c.quoted;
}

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScanCode) {
  // WaitKey hands out an extended key in two calls, 0 and then the scan code (72 is 0x48), whereas
  // BiosReadKey takes the whole key at once, with the scan code in the high byte and the character
  // in the low one.
  RunTestProgram({"--keys=x{Up}{F1}"}, [] {
    EXPECT_EQ(WaitKey(), 'x');
    EXPECT_EQ(WaitKey(), 0);
    EXPECT_TRUE(KeyWaiting()) << "the scan code is still to come";
    EXPECT_EQ(WaitKey(), 72);
    EXPECT_EQ(BiosReadKey(), 0x3B00);
  });
}

TEST(Keyboard, ScriptKeysWaitForAnEmptyBufferAndTimedKeysForTheClock) {
  RunTestProgram({"--keys=ab{wait:1000}c"}, [] {
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ClockMilliseconds(), 0u);
    EXPECT_EQ(WaitKey(), 'a');
    Pause(500);
    // b is not pressed when a is read at 0 ms but when the program next looks, at 500 ms. That
    // puts c at 500 + 1000 = 1500.
    EXPECT_EQ(WaitKey(), 'b');
    EXPECT_FALSE(KeyWaiting()) << "c comes 1000 ms after b was pressed";
    EXPECT_EQ(WaitKey(), 'c');
    EXPECT_EQ(ClockMilliseconds(), 1500u) << "the emulated clock jumped to the key";
  });
}

TEST(Keyboard, APollAfterManyNoesSeesATimedKeyAtItsMoment) {
  RunTestProgram({"--keys={wait:3}k{wait:1}{F1}"}, [] {
    // The thousand polls must leave the emulated clock where it is. If they cost time, k would
    // already be due after the 2999 reads below, which take about a microsecond each.
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(KeyWaiting());
    PortReadRepeated(0x43, 2999);
    EXPECT_FALSE(KeyWaiting()) << "k is due a microsecond later";
    PortRead(0x43);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(WaitKey(), 'k');
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(KeyWaiting());
    Pause(1);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(WaitKey(), 0);
    EXPECT_TRUE(KeyWaiting()) << "the scan code of F1 is still to come";
    EXPECT_EQ(WaitKey(), 59);
    EXPECT_FALSE(KeyWaiting());
  });
}

TEST(Keyboard, AWaitCountsFromWhenTheKeyBeforeWasReallyPressed) {
  // Sixteen keys due at once: fifteen fill the buffer and the last one is
  // pressed only when the program makes room at 5000 ms; the wait after it
  // runs from then.
  std::string keys = "--keys=";
  for (int i = 0; i < 16; ++i) keys += "{wait:0}x";
  keys += "{wait:1000}y";
  RunTestProgram({keys}, [] {
    Pause(5000);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(WaitKey(), 'x');
    EXPECT_EQ(WaitKey(), 'y');
    // 5000 + 1000. Had y's wait run from the moment the x keys were due, y would have been overdue
    // already and the clock would still show 5000.
    EXPECT_EQ(ClockMilliseconds(), 6000u);
  });
}

TEST(Keyboard, IdleLimitAndStopAt) {
  EXPECT_EQ(RunTestProgram({"--keys=a", "--idle-limit=2000"},
                           [] {
                             // The first call gets a. The second finds the script used up, so the
                             // emulated clock runs on to the idle limit and the run ends with 124.
                             WaitKey();
                             WaitKey();
                           }),
            124);
  EXPECT_EQ(ClockMilliseconds(), 2000u);
  // However the program spends its time, the run stops at that very moment.
  struct Case {
    const char* name;
    void (*spend)();
  } cases[] = {
      {"pauses", [] { Pause(100); }},
      {"retrace waits",
       [] {
         while (PortRead(0x3DA) & 8) {
         }
         while (!(PortRead(0x3DA) & 8)) {
         }
       }},
      {"delay units between key checks",
       [] {
         // A batch of 4096 reads is about 4.1 ms, so 700 ms falls inside the 171st batch (170 ×
         // 4096 = 696320). The run has to end in the middle of a batch, not at the next key check.
         for (int i = 0; i < 4096; ++i) PortRead(0x43);
         KeyWaiting();
       }},
      {"delay loops in one call between key checks",
       [] {
         // Here the limit falls inside a single call, which must be cut short to leave the clock
         // at exactly 700.
         PortReadRepeated(0x43, 4096);
         KeyWaiting();
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunTestProgram({"--stop-at=700"},
                             [&] {
                               // The loop has no exit of its own; only the machine's limit ends
                               // the run.
                               for (;;) c.spend();
                             }),
              124)
        << c.name;
    EXPECT_EQ(ClockMilliseconds(), 700u) << c.name;
    EXPECT_EQ(RunTestProgram({"--keys=a", "--idle-limit=300"},
                             [&] {
                               WaitKey();
                               // No key comes after a, so the idle limit counts from 0 ms.
                               // Checking for a key with KeyWaiting must not start the count
                               // again.
                               for (;;) c.spend();
                             }),
              124)
        << c.name;
    EXPECT_EQ(ClockMilliseconds(), 300u) << c.name;
  }
}

TEST(Keyboard, ConsoleBreakEndsAtTheNextOutputOrKeyRead) {
  const int code = RunTestProgram({"--keys={wait:100}{Ctrl-Break}x"}, [] {
    Pause(500);
    EXPECT_TRUE(KeyWaiting()) << "the break alone ends nothing";
    // Fixes where the ^C will appear, so that it can be looked up after the run.
    MoveCursor(1, 5);
    WaitKey();
    ADD_FAILURE() << "the break was not acted on";
  });
  EXPECT_EQ(code, 255);
  // A text row is 160 bytes, character and attribute in turn, so the fifth row starts at byte 640
  // and its first two characters are at offsets 0 and 2.
  const uint8_t* row5 = TextMemory() + 4 * 160;
  EXPECT_EQ(std::string({static_cast<char>(row5[0]), static_cast<char>(row5[2])}), "^C");
}

// Clears bit 7 of the BIOS break flag, among others, so that no break stays pending once the
// handler returns.
void SwallowBreak() { BiosDataArea()[0x71] &= 0x0E; }

TEST(Keyboard, ABreakHandlerOfTheProgramMakesCtrlBreakAKey) {
  const int code = RunTestProgram({"--keys={Ctrl-Break}z"}, [] {
    // With a vector of its own in place, the program goes on after the break: it reads it as
    // character 3, then z, and ends with code 0.
    SetInterruptVector(0x1B, SwallowBreak);
    EXPECT_EQ(WaitKey(), 3);
    EXPECT_EQ(BiosDataArea()[0x71] & 0x80, 0);
    EXPECT_EQ(WaitKey(), 'z');
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(GetInterruptVector(0x1B), SwallowBreak) << "the vector saved at start is back";
}

}  // namespace
