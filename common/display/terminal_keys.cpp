// Decoding the terminal's key sequences.
#include "terminal_keys.h"

#include <algorithm>

#include "cp437.h"
#include "pc_constants.h"

namespace {

constexpr char kEsc = static_cast<char>(kKeyEsc);
// The largest parameter a CSI sequence keeps; every key's numbers are far
// below it.
constexpr int kLargestParameter = 99999;

void Add(std::vector<TerminalKey>& keys, BiosKey key) {
  if (key.valid) keys.push_back(TerminalKey{false, key});
}

// The modifier parameter of xterm's sequences: 1 + (shift 1, alt 2, ctrl 4,
// meta 8).  A number beyond those names no modifiers.
KeyModifiers ModifiersOf(int parameter) {
  KeyModifiers m;
  if (parameter > 1 && parameter <= 16) {
    const int bits = parameter - 1;
    m.shift = bits & 1;
    m.alt = bits & 2;
    m.ctrl = bits & 4;
  }
  return m;
}

// A single byte typed without ESC before it.
void PlainByte(unsigned char b, std::vector<TerminalKey>& keys) {
  switch (b) {
    case 0x0D:
      Add(keys, NamedPcKey(PcKey::kEnter, {}));
      return;
    case 0x09:
      Add(keys, NamedPcKey(PcKey::kTab, {}));
      return;
    case 0x7F:
    case 0x08:
      Add(keys, NamedPcKey(PcKey::kBackspace, {}));
      return;
    case 0x1C:
      keys.push_back(TerminalKey{true, {}});
      return;
    case 0x00:
      Add(keys, BiosKey{0, 0x03, true});
      return;
    case 0x1D:
      Add(keys, CharacterKey(']', KeyModifiers{false, true, false}));
      return;
    case 0x1E:
      Add(keys, CharacterKey('6', KeyModifiers{false, true, false}));
      return;
    case 0x1F:
      Add(keys, CharacterKey('-', KeyModifiers{false, true, false}));
      return;
    default:
      break;
  }
  if (b < 0x20) {
    Add(keys, CharacterKey(static_cast<char>('a' + b - 1), KeyModifiers{false, true, false}));
  } else if (b < 0x7F) {
    Add(keys, CharacterKey(static_cast<char>(b), {}));
  }
}

// A mouse report's button code: 64 and 65 (with the modifier bits 4, 8
// and 16 beside them) are the wheel turned away and towards the person.
// Presses, releases and moves are not for the program.
void MouseReport(int button, std::vector<TerminalKey>& keys) {
  if ((button & ~0x1C) == 64) keys.push_back(TerminalKey{false, {}, ViewRequest::kWheelBack});
  if ((button & ~0x1C) == 65) keys.push_back(TerminalKey{false, {}, ViewRequest::kWheelForward});
}

// The key of a CSI sequence's final byte with its parameters, or nothing.
void CsiKey(char final, int first, int second, std::vector<TerminalKey>& keys) {
  const KeyModifiers m = ModifiersOf(second);
  // Shift alone with PgUp or PgDn: for the view, when it takes them.
  if (final == '~' && (first == 5 || first == 6) && second == 2) {
    keys.push_back(TerminalKey{false, NamedPcKey(first == 5 ? PcKey::kPgUp : PcKey::kPgDn, m),
                               first == 5 ? ViewRequest::kPageBack : ViewRequest::kPageForward});
    return;
  }
  switch (final) {
    case 'A':
      Add(keys, NamedPcKey(PcKey::kUp, m));
      return;
    case 'B':
      Add(keys, NamedPcKey(PcKey::kDown, m));
      return;
    case 'C':
      Add(keys, NamedPcKey(PcKey::kRight, m));
      return;
    case 'D':
      Add(keys, NamedPcKey(PcKey::kLeft, m));
      return;
    case 'H':
      Add(keys, NamedPcKey(PcKey::kHome, m));
      return;
    case 'F':
      Add(keys, NamedPcKey(PcKey::kEnd, m));
      return;
    case 'Z':
      Add(keys, NamedPcKey(PcKey::kTab, KeyModifiers{true, false, false}));
      return;
    case 'P':
      Add(keys, NamedPcKey(PcKey::kF1, m));
      return;
    case 'Q':
      Add(keys, NamedPcKey(PcKey::kF2, m));
      return;
    case 'R':
      Add(keys, NamedPcKey(PcKey::kF3, m));
      return;
    case 'S':
      Add(keys, NamedPcKey(PcKey::kF4, m));
      return;
    case '~':
      break;
    default:
      return;
  }
  static const struct {
    int number;
    PcKey key;
  } kTilde[] = {{1, PcKey::kHome}, {2, PcKey::kIns},  {3, PcKey::kDel},  {4, PcKey::kEnd},
                {5, PcKey::kPgUp}, {6, PcKey::kPgDn}, {7, PcKey::kHome}, {8, PcKey::kEnd},
                {11, PcKey::kF1},  {12, PcKey::kF2},  {13, PcKey::kF3},  {14, PcKey::kF4},
                {15, PcKey::kF5},  {17, PcKey::kF6},  {18, PcKey::kF7},  {19, PcKey::kF8},
                {20, PcKey::kF9},  {21, PcKey::kF10}, {23, PcKey::kF11}, {24, PcKey::kF12}};
  for (const auto& k : kTilde) {
    if (k.number == first) Add(keys, NamedPcKey(k.key, m));
  }
}

// A keypad key in application mode (ESC O and a letter) as the PC's keypad
// gives it with Num Lock on, since the terminal cannot say whether it is:
// the digits and the point type themselves, so that the phone fields take
// them, and so do the operators.  xterm sends ESC O k for +, the Linux
// console ESC O l; a PC keypad has no = and no separator of its own, so
// = types itself.  False when the letter is not a keypad key's.
bool KeypadKeyOf(char letter, std::vector<TerminalKey>& keys) {
  if (letter >= 'p' && letter <= 'y') {
    Add(keys, KeypadPcKey(static_cast<KeypadKey>(static_cast<int>(KeypadKey::k0) + letter - 'p'), true, {}));
    return true;
  }
  switch (letter) {
    case 'M':
      Add(keys, NamedPcKey(PcKey::kEnter, {}));
      return true;
    case 'j':
      Add(keys, KeypadPcKey(KeypadKey::kTimes, true, {}));
      return true;
    case 'k':
    case 'l':
      Add(keys, KeypadPcKey(KeypadKey::kPlus, true, {}));
      return true;
    case 'm':
      Add(keys, KeypadPcKey(KeypadKey::kMinus, true, {}));
      return true;
    case 'n':
      Add(keys, KeypadPcKey(KeypadKey::kPoint, true, {}));
      return true;
    case 'o':
      Add(keys, KeypadPcKey(KeypadKey::kDivide, true, {}));
      return true;
    case 'X':
      Add(keys, CharacterKey('=', {}));
      return true;
    default:
      return false;
  }
}

// Decodes the sequence that starts with ESC at input[0].  Returns the bytes
// it used, or 0 when the sequence is not complete yet.
size_t EscapeSequence(const std::string& input, std::vector<TerminalKey>& keys) {
  if (input.size() < 2) return 0;
  const char second = input[1];
  if (second == '[') {
    // CSI: parameters (digits and ';'), then a final byte.  The Linux
    // console sends F1-F5 as ESC [ [ A to E.
    if (input.size() < 3) return 0;
    if (input[2] == '[') {
      if (input.size() < 4) return 0;
      if (input[3] >= 'A' && input[3] <= 'E') {
        Add(keys, NamedPcKey(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + input[3] - 'A'), {}));
      }
      return 4;
    }
    // The older mouse report: ESC [ M and three bytes, each 32 more than
    // its value.
    if (input[2] == 'M') {
      if (input.size() < 6) return 0;
      MouseReport(static_cast<unsigned char>(input[3]) - 32, keys);
      return 6;
    }
    const bool mouse = input[2] == '<';
    int parameters[2] = {0, 0};
    int count = 0;
    for (size_t i = mouse ? 3 : 2; i < input.size(); ++i) {
      const char c = input[i];
      if (c >= '0' && c <= '9') {
        // A number longer than any key's stops growing, so that a run of
        // digits from a garbled or hostile stream cannot overflow it.
        if (count < 2) parameters[count] = std::min(parameters[count] * 10 + (c - '0'), kLargestParameter);
      } else if (c == ';') {
        ++count;
      } else if (c >= 0x40 && c <= 0x7E) {
        if (mouse) {
          if (c == 'M') MouseReport(parameters[0], keys);
        } else {
          CsiKey(c, parameters[0], parameters[1], keys);
        }
        return i + 1;
      } else if (c < 0x20 || c > 0x3F) {
        return i;  // not a sequence after all: drop what came so far
      }
    }
    return 0;
  }
  if (second == 'O') {
    // SS3: the cursor keys in application mode, F1-F4, and the keypad in
    // application mode.
    if (input.size() < 3) return 0;
    if (!KeypadKeyOf(input[2], keys)) CsiKey(input[2], 1, 1, keys);
    return 3;
  }
  if (second == kEsc) {
    Add(keys, NamedPcKey(PcKey::kEsc, {}));
    return 1;
  }
  // ESC before a character: that character with Alt.
  const auto b = static_cast<unsigned char>(second);
  if (b >= 0x20 && b < 0x7F) {
    Add(keys, CharacterKey(static_cast<char>(b), KeyModifiers{false, false, true}));
  }
  return 2;
}

// The length of the UTF-8 character starting with this byte, 0 if none.
size_t Utf8Length(unsigned char b) { return b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 0; }

}  // namespace

void DecodeTerminalKeys(std::string& input, InputWait waited, std::vector<TerminalKey>& keys) {
  size_t pos = 0;
  while (pos < input.size()) {
    const auto b = static_cast<unsigned char>(input[pos]);
    if (b == kEsc) {
      const size_t used = EscapeSequence(input.substr(pos), keys);
      if (used != 0) {
        pos += used;
        continue;
      }
      // Unfinished, so at the end of the input.
      const size_t left = input.size() - pos;
      if (left == 1) {
        if (waited == InputWait::kMore) break;
        Add(keys, NamedPcKey(PcKey::kEsc, {}));
        ++pos;
        continue;
      }
      if (waited != InputWait::kSequence) break;
      if (left == 2) Add(keys, CharacterKey(input[pos + 1], KeyModifiers{false, false, true}));
      pos = input.size();
      continue;
    }
    if (b >= 0x80) {
      // A character beyond ASCII types its code page 437 code, as Alt and
      // the keypad would, with scan code 0.
      const size_t length = Utf8Length(b);
      if (length == 0) {
        ++pos;
        continue;
      }
      if (pos + length > input.size()) {
        if (waited == InputWait::kMore) break;
        pos = input.size();
        continue;
      }
      char32_t c = b & (0x7F >> length);
      for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(input[pos + i]) & 0x3F);
      const int code = UnicodeToCp437(c);
      if (code >= 0x80) Add(keys, BiosKey{static_cast<uint8_t>(code), 0, true});
      pos += length;
      continue;
    }
    PlainByte(b, keys);
    ++pos;
  }
  input.erase(0, pos);
}

void TerminalInput::Add(const char* bytes, size_t count, int64_t now_ns) {
  if (count == 0) return;
  if (bytes_.empty()) waiting_since_ = now_ns;
  last_arrival_ = now_ns;
  bytes_.append(bytes, count);
}

int64_t TerminalInput::FlushAt() const {
  const bool sequence = bytes_.size() >= 2 && bytes_[0] == kEsc;
  return waiting_since_ + (sequence ? kSequenceTimeoutNs : kEscapeTimeoutNs);
}

void TerminalInput::Decode(int64_t now_ns, std::vector<TerminalKey>& keys) {
  if (bytes_.empty()) return;
  const size_t before = bytes_.size();
  InputWait waited = InputWait::kMore;
  if (now_ns >= waiting_since_ + kSequenceTimeoutNs) {
    waited = InputWait::kSequence;
  } else if (now_ns >= waiting_since_ + kEscapeTimeoutNs) {
    waited = InputWait::kEscape;
  }
  DecodeTerminalKeys(bytes_, waited, keys);
  // When keys before them were taken, the bytes left wait from the last
  // arrival: they may have come sooner, but no wait is cut short.
  if (!bytes_.empty() && bytes_.size() != before) waiting_since_ = std::max(waiting_since_, last_arrival_);
}
