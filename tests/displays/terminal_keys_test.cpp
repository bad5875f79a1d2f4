// Decoding the terminal's key sequences into PC keys.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal_keys.h"

namespace {

// The keys as "ascii/scan" words, "break" for Ctrl-Break.
std::string Decode(std::string input, InputWait waited, std::string* left = nullptr) {
  std::vector<TerminalKey> keys;
  DecodeTerminalKeys(input, waited, keys);
  std::string words;
  for (const auto& k : keys) {
    if (!words.empty()) words += ' ';
    words += k.ctrl_break ? "break" : std::to_string(k.key.ascii) + "/" + std::to_string(k.key.scan);
  }
  if (left) *left = input;
  return words;
}

TEST(TerminalKeysTest, SequencesGiveTheBiosCodes) {
  const struct {
    const char* input;
    const char* keys;
  } cases[] = {
      {"aZ7?", "97/30 90/44 55/8 63/53"},
      {"\r\t\x7f\x08", "13/28 9/15 8/14 8/14"},
      {"\x03\x01\x1a", "3/46 1/30 26/44"},  // Ctrl-C is a key, not a signal
      {"\x1c", "break"},                    // Ctrl-\ is Ctrl-Break
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "0/72 0/80 0/77 0/75"},
      {"\x1bOA\x1bOH\x1bOF", "0/72 0/71 0/79"},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", "0/71 0/79 0/71 0/79"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0/82 0/83 0/73 0/81"},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[23~\x1b[24~", "0/59 0/62 0/63 0/68 0/133 0/134"},
      {"\x1b[[A\x1b[[E", "0/59 0/63"},  // the Linux console's F1 and F5
      {"\x1b[1;5D\x1b[1;5C\x1b[5;5~", "0/115 0/116 0/132"},
      {"\x1b[1;2P\x1b[Z", "0/84 0/15"},
      {"\x1b"
       "x\x1b"
       "A\x1b"
       "1",
       "0/45 0/30 0/120"},                      // Alt as ESC before the key
      {"\x1b[99~q", "113/16"},                  // unknown sequences vanish
      {"\xc3\xa9\xe2\x96\x91", "130/0 176/0"},  // é and ░ type their code page 437 codes
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.input, InputWait::kMore), c.keys) << c.input;
}

TEST(TerminalKeysTest, TheKeypadInApplicationModeTypesAsWithNumLockOn) {
  const struct {
    const char* input;
    const char* keys;
  } cases[] = {
      {"\x1bOM", "13/28"},  // Enter, not the line feed of Ctrl-J
      {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt", "48/82 49/79 50/80 51/81 52/75"},
      {"\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy", "53/76 54/77 55/71 56/72 57/73"},
      {"\x1bOn\x1bOj\x1bOm\x1bOo", "46/83 42/55 45/74 47/53"},
      {"\x1bOk\x1bOl", "43/78 43/78"},  // + from xterm and from the Linux console
      {"\x1bOX", "61/13"},              // = has no key of its own on the PC's keypad
      {"\x1bOA\x1bOP", "0/72 0/59"},    // the cursor keys and F1 stay theirs
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.input, InputWait::kMore), c.keys) << c.input;
}

// The keys and view requests as words: "back"/"forward" for the wheel,
// "page-back:0/73" for Shift+PgUp with the key it carries.
std::string DecodeWithView(std::string input) {
  std::vector<TerminalKey> keys;
  DecodeTerminalKeys(input, InputWait::kMore, keys);
  std::string words;
  for (const auto& k : keys) {
    if (!words.empty()) words += ' ';
    switch (k.view) {
      case ViewRequest::kWheelBack:
        words += "back";
        break;
      case ViewRequest::kWheelForward:
        words += "forward";
        break;
      case ViewRequest::kPageBack:
        words += "page-back:";
        break;
      case ViewRequest::kPageForward:
        words += "page-forward:";
        break;
      case ViewRequest::kNone:
        break;
    }
    if (k.key.valid) words += std::to_string(k.key.ascii) + "/" + std::to_string(k.key.scan);
  }
  return words;
}

TEST(TerminalKeysTest, MouseReportsGiveTheWheelAndNothingElse) {
  const struct {
    const char* input;
    const char* words;
  } cases[] = {
      {"\x1b[<64;10;5M\x1b[<65;1;1M", "back forward"},
      {"\x1b[<80;10;5M", "back"},                              // with Ctrl held
      {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;3;4Mq", "113/16"},  // a click and a move: dropped
      {"\x1b[M`!!\x1b[Ma!!", "back forward"},                  // the older form, 32 more than each value
      {"\x1b[M !!z", "122/44"},
      {"\x1b[5;2~\x1b[6;2~", "page-back:0/73 page-forward:0/81"},
      {"\x1b[5~\x1b[5;5~", "0/73 0/132"},  // PgUp alone and with Ctrl are keys
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeWithView(c.input), c.words) << c.input;
  // A report cut short waits for the rest.
  std::string left;
  EXPECT_EQ(Decode("\x1b[<64;10", InputWait::kMore, &left), "");
  EXPECT_EQ(left, "\x1b[<64;10");
  EXPECT_EQ(Decode("\x1b[M`!", InputWait::kMore, &left), "");
  EXPECT_EQ(left, "\x1b[M`!");
}

TEST(TerminalKeysTest, LongNumbersInASequenceStopGrowing) {
  // Ten digits and more would overflow a number that kept growing.
  const struct {
    const char* input;
    const char* keys;
  } cases[] = {
      {"\x1b[12345678901234567890~q", "113/16"},           // no key has that number
      {"\x1b[99999999999999999999999999999999A", "0/72"},  // the number is not used
      {"\x1b[000000000000000000003~", "0/83"},             // leading zeros keep Del
      {"\x1b[3;99999999999999999999~", "0/83"},            // no modifiers beyond meta
      {"\x1b[1;4294967301A", "0/72"},                      // 2^32 + 5 is not Ctrl
      {"\x1b[1;2147483648;99999999999999B", "0/80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.input, InputWait::kMore), c.keys) << c.input + 1;
}

TEST(TerminalKeysTest, LoneEscWaitsForTheRestOfASequence) {
  std::string left;
  EXPECT_EQ(Decode("a\x1b", InputWait::kMore, &left), "97/30");
  EXPECT_EQ(left, "\x1b");
  EXPECT_EQ(Decode("\x1b[1;", InputWait::kMore, &left), "");
  EXPECT_EQ(left, "\x1b[1;");
  EXPECT_EQ(Decode("\x1b", InputWait::kEscape, &left), "27/1");
  EXPECT_EQ(left, "");
  EXPECT_EQ(Decode("\x1b\x1b[A", InputWait::kMore), "27/1 0/72");
}

}  // namespace

namespace {

std::string Words(const std::vector<TerminalKey>& keys) {
  std::string words;
  for (const auto& k : keys) {
    if (!words.empty()) words += ' ';
    words += k.ctrl_break ? "break" : std::to_string(k.key.ascii) + "/" + std::to_string(k.key.scan);
  }
  return words;
}

TEST(TerminalInputTest, ALoneEscIsTheEscKeyOnceNoMoreBytesCameInTime) {
  constexpr int64_t kMs = kNsPerMs;
  TerminalInput input;
  std::vector<TerminalKey> keys;
  input.Decode(0, keys);
  EXPECT_FALSE(input.Waiting());

  input.Add("a\x1b", 2, 100 * kMs);
  input.Decode(100 * kMs, keys);
  EXPECT_EQ(Words(keys), "97/30");
  EXPECT_TRUE(input.Waiting());
  // The wait counts from when the bytes before the ESC arrived.
  EXPECT_EQ(input.FlushAt(), 150 * kMs);
  keys.clear();
  input.Decode(149 * kMs, keys);
  EXPECT_EQ(Words(keys), "");
  input.Decode(150 * kMs, keys);
  EXPECT_EQ(Words(keys), "27/1");
  EXPECT_FALSE(input.Waiting());

  // The rest of a sequence that comes in time makes it one key.
  keys.clear();
  input.Add("\x1b[", 2, 200 * kMs);
  input.Decode(210 * kMs, keys);
  input.Add("A", 1, 240 * kMs);
  input.Decode(240 * kMs, keys);
  EXPECT_EQ(Words(keys), "0/72");
  // A new wait begins with the next bytes.
  input.Add("\x1b", 1, 1000 * kMs);
  EXPECT_EQ(input.FlushAt(), 1050 * kMs);
}

// The keys and wheel turns typed, as words ("back" and "forward" for the
// wheel).
std::string Typed(const std::vector<TerminalKey>& keys) {
  std::string words;
  for (const auto& k : keys) {
    if (!words.empty()) words += ' ';
    if (k.view == ViewRequest::kWheelBack) words += "back";
    if (k.view == ViewRequest::kWheelForward) words += "forward";
    if (k.key.valid) words += std::to_string(k.key.ascii) + "/" + std::to_string(k.key.scan);
  }
  return words;
}

TEST(TerminalInputTest, ASequenceSplitByASlowLinkWaitsForItsEndOrIsDropped) {
  constexpr int64_t kMs = kNsPerMs;
  struct Piece {
    int64_t at_ms;
    const char* bytes;
  };
  const struct {
    std::vector<Piece> pieces;
    const char* typed;
  } cases[] = {
      // A mouse report, a key's sequence, the older mouse form: each split
      // anywhere and whole again within the long wait.
      {{{0, "\x1b[<64;10"}, {200, ";5M"}}, "back"},
      {{{0, "\x1b[<6"}, {400, "5;1"}, {800, ";1M"}}, "forward"},
      {{{0, "\x1b["}, {300, "A"}}, "0/72"},
      {{{0, "\x1bO"}, {300, "P"}}, "0/59"},
      {{{0, "\x1b[1;5"}, {900, "D"}}, "0/115"},
      {{{0, "\x1b[M`"}, {400, "!!"}}, "back"},
      // One that never ends is dropped, not typed.
      {{{0, "\x1b[<64;10"}}, ""},
      {{{0, "q\x1b[1;"}}, "113/16"},
      // ESC O and ESC [ alone are what Alt+Shift+O and Alt with [ send;
      // the PC has no key for the second.
      {{{0, "\x1b["}}, ""},
      {{{0, "\x1bO"}}, "0/24"},
      // A lone ESC is the Esc key after the short wait, whatever follows.
      {{{0, "\x1b"}}, "27/1"},
      {{{0, "\x1b"}, {200, "[A"}}, "27/1 91/26 65/30"},
      // Each sequence waits from its own beginning.
      {{{0, "q\x1b[<65;1"}, {100, ";1M\x1b[<64;2"}, {1050, ";2M"}}, "113/16 forward back"},
      // A character's UTF-8 bytes, split within the short wait.
      {{{0, "\xc3"}, {30, "\xa9"}}, "130/0"},
  };
  for (const auto& c : cases) {
    // As the display runs: the input is decoded when bytes come and
    // whenever a wait is over before the next bytes.
    TerminalInput input;
    std::vector<TerminalKey> keys;
    std::string what;
    for (const Piece& piece : c.pieces) {
      while (input.Waiting() && input.FlushAt() <= piece.at_ms * kMs) input.Decode(input.FlushAt(), keys);
      input.Add(piece.bytes, std::string(piece.bytes).size(), piece.at_ms * kMs);
      input.Decode(piece.at_ms * kMs, keys);
      what += std::to_string(piece.at_ms) + ":" + piece.bytes + " ";
    }
    for (int i = 0; i < 3 && input.Waiting(); ++i) input.Decode(input.FlushAt(), keys);
    EXPECT_FALSE(input.Waiting()) << what;
    EXPECT_EQ(Typed(keys), c.typed) << what;
  }
}

}  // namespace
