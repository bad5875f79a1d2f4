// The key script of --keys: literal characters and named keys, each with
// the ascii and scan code a PC keyboard gives.
#include "key_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cp437.h"
#include "host.h"
#include "pc_constants.h"
#include "pc_keys.h"

namespace {

struct KeyName {
  const char* name;
  uint8_t ascii, scan;
};

constexpr KeyName kNamedKeys[] = {
    {"Enter", kKeyEnter, kScanEnter},
    {"Esc", kKeyEsc, kScanEsc},
    {"Backspace", kKeyBackspace, kScanBackspace},
    {"Tab", kKeyTab, kScanTab},
    {"Up", 0, kScanUp},
    {"Down", 0, kScanDown},
    {"Left", 0, kScanLeft},
    {"Right", 0, kScanRight},
    {"PgUp", 0, kScanPgUp},
    {"PgDn", 0, kScanPgDn},
    {"Home", 0, kScanHome},
    {"End", 0, kScanEnd},
    {"Ins", 0, kScanIns},
    {"Del", 0, kScanDel},
    {"F1", 0, kScanF1},
    {"F2", 0, kScanF1 + 1},
    {"F3", 0, kScanF1 + 2},
    {"F4", 0, kScanF1 + 3},
    {"F5", 0, kScanF1 + 4},
    {"F6", 0, kScanF1 + 5},
    {"F7", 0, kScanF1 + 6},
    {"F8", 0, kScanF1 + 7},
    {"F9", 0, kScanF1 + 8},
    {"F10", 0, kScanF1 + 9},
    {"F11", 0, kScanF11},
    {"F12", 0, kScanF12},
};

bool EqualsNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Decodes one UTF-8 character at `pos` and moves past it; -1 (and `pos`
// unmoved) when the bytes there are not UTF-8.  Only the shortest form of
// a character counts: an overlong form (C0 AF for "/") would let a
// character pass for another one, and surrogates and numbers beyond
// U+10FFFF are no characters.
int32_t DecodeUtf8(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  const int length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (length == 0 || pos + length > s.size()) return -1;
  int32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b >> 6) != 2) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  constexpr int32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kShortest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return -1;
  pos += length;
  return c;
}

// The waits of one script add up to at most this many milliseconds (about
// 31 years), so that no moment of the run's clock can overflow.
constexpr long long kMaxWaitMs = 999999999999;

}  // namespace

std::string QuoteForMessage(std::string_view text) {
  // Control characters would act on the terminal the message is read on:
  // the C0 ones, DEL, and the C1 ones (U+0080 to U+009F, which a terminal
  // may take as ESC sequences), as well as bytes that are not UTF-8 and so
  // may be C1 controls to a terminal of eight-bit characters.  Each of
  // their bytes is written as \xNN.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const int32_t c = DecodeUtf8(text, pos);
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
    if (!control) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    if (pos == start) ++pos;  // a byte that is not UTF-8
    for (size_t i = start; i < pos; ++i) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += escape;
    }
  }
  return out;
}

namespace {

bool NamedKey(std::string_view name, ScriptKey& key) {
  for (const auto& k : kNamedKeys) {
    if (EqualsNoCase(name, k.name)) {
      key.ascii = k.ascii;
      key.scan = k.scan;
      return true;
    }
  }
  if (EqualsNoCase(name, "Ctrl-Break")) {
    key.ctrl_break = true;
    return true;
  }
  if (name.size() == 6 && std::isalpha(static_cast<unsigned char>(name[5]))) {
    const int letter = std::tolower(static_cast<unsigned char>(name[5])) - 'a';
    if (EqualsNoCase(name.substr(0, 5), "Ctrl-")) {
      key.ascii = static_cast<uint8_t>(letter + 1);
      key.scan = ScanOfCharacter(static_cast<char>('a' + letter));
      return true;
    }
  }
  if (name.size() == 5 && EqualsNoCase(name.substr(0, 4), "Alt-") &&
      std::isalpha(static_cast<unsigned char>(name[4]))) {
    key.ascii = 0;
    key.scan = ScanOfCharacter(static_cast<char>(std::tolower(static_cast<unsigned char>(name[4]))));
    return true;
  }
  return false;
}

}  // namespace

bool ParseKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  int64_t pending_delay = -1;
  long long total_wait_ms = 0;
  size_t pos = 0;
  while (pos < script.size()) {
    ScriptKey key;
    const char c = script[pos];
    if (c == '{' && pos + 1 < script.size() && script[pos + 1] == '{') {
      key.ascii = '{';
      key.scan = ScanOfCharacter('{');
      pos += 2;
    } else if (c == '{') {
      const size_t close = script.find('}', pos);
      if (close == std::string_view::npos) {
        error = "key script: '{' at position " + std::to_string(pos + 1) + " is not closed";
        return false;
      }
      const std::string_view name = script.substr(pos + 1, close - pos - 1);
      pos = close + 1;
      if (name.size() > 5 && EqualsNoCase(name.substr(0, 5), "wait:")) {
        const std::string digits(name.substr(5));
        bool all_digits = !digits.empty() && digits.size() <= 12;
        for (const char d : digits) all_digits = all_digits && std::isdigit(static_cast<unsigned char>(d));
        if (!all_digits) {
          error = "key script: bad wait {" + QuoteForMessage(name) + "}";
          return false;
        }
        const long long ms = std::strtoll(digits.c_str(), nullptr, 10);
        total_wait_ms += ms;
        if (total_wait_ms > kMaxWaitMs) {
          error = "key script: the waits add up to more than " + std::to_string(kMaxWaitMs) + " ms";
          return false;
        }
        pending_delay = (pending_delay < 0 ? 0 : pending_delay) + ms;
        continue;
      }
      if (!NamedKey(name, key)) {
        error = "key script: unknown key {" + QuoteForMessage(name) + "}";
        return false;
      }
    } else if (c == '\n' || c == '\r') {
      ++pos;  // line breaks in a key file only lay the script out
      continue;
    } else {
      const int32_t u = DecodeUtf8(script, pos);
      if (u < 0) {
        error = "key script: bytes that are not UTF-8 at position " + std::to_string(pos + 1);
        return false;
      }
      if (u == '\t') {
        key.ascii = 9;
        key.scan = 0x0F;
      } else if (u >= 0x20 && u < 0x7F) {
        key.ascii = static_cast<uint8_t>(u);
        key.scan = ScanOfCharacter(static_cast<char>(u));
      } else {
        const int code = u < 0x20 ? -1 : UnicodeToCp437(static_cast<char32_t>(u));
        if (code <= 0) {
          char text[64];
          std::snprintf(text, sizeof text, "key script: the character U+%04X has no key",
                        static_cast<unsigned>(u));
          error = text;
          return false;
        }
        key.ascii = static_cast<uint8_t>(code);
        key.scan = 0;  // typed with Alt and the numeric keypad
      }
    }
    key.delay_ms = pending_delay;
    pending_delay = -1;
    keys.push_back(key);
  }
  if (pending_delay >= 0) {
    ScriptKey closing_wait;
    closing_wait.delay_ms = pending_delay;
    closing_wait.presses = false;
    keys.push_back(closing_wait);
  }
  return true;
}
