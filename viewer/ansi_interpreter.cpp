#include "ansi_interpreter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "displays.h"
#include "machine.h"

namespace ombrisk {
namespace {

// ANSI colour number to PC colour number.
constexpr uint8_t ColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A parameter string: the state's buffer, or the bytes of a sequence that
// lies whole inside the block, read where they are.
struct ParameterString {
  const uint8_t* bytes;
  int length;
  uint8_t at(int position) const { return position < length ? bytes[position] : 0; }
};

ParameterString buffered(const AnsiState& state) { return {state.parameters, state.length}; }

// A character's digit value, with no test that it is a digit.
uint16_t digit(uint8_t c) { return static_cast<uint8_t>(c - 48); }

// parse_param's reading, defined here so that the commands' loops have it
// without a call.
[[gnu::always_inline]] inline Parameter read_parameter(ParameterString p, int s) {
  const uint8_t c1 = p.at(s);
  const uint8_t c2 = p.at(s + 1);
  const uint8_t c3 = p.at(s + 2);
  if (c2 == ';' || c2 == 0) return {static_cast<uint16_t>(c1 == 0 ? 0 : digit(c1)), s + 2};
  if (c3 == ';' || c3 == 0) return {static_cast<uint16_t>(10 * digit(c1) + digit(c2)), s + 3};
  return {static_cast<uint16_t>(100 * digit(c1) + 10 * digit(c2) + digit(c3)), s + 4};
}

// The part of the state that nearly every byte reads or changes.  While a
// block runs it is held in a local, which no write into screen memory can
// reach, so that it stays in registers; it goes back into the state when
// the block ends or stops.
struct HotState {
  int row;
  int column;
  uint8_t attribute;
  uint8_t bold;
  Parser parser;
};

HotState load_hot_state(const AnsiState& state) {
  return {state.row, state.column, state.attribute, state.bold, state.parser};
}

void store_hot_state(const HotState& hot, AnsiState& state) {
  state.row = static_cast<int16_t>(hot.row);
  state.column = static_cast<int16_t>(hot.column);
  state.attribute = hot.attribute;
  state.bold = hot.bold;
  state.parser = hot.parser;
}

// The count of a cursor move: the first parameter, 1 when it is 0 or absent.
int move_count(ParameterString p) {
  const uint16_t n = read_parameter(p, 0).value;
  return n == 0 ? 1 : n;
}

// What each value of the "m" command does to the attribute and to bold,
// as masks, so that a value is applied without a branch:
// attribute := (attribute & keep) | set | (bold & with_bold), and
// bold := (bold & keep_bold) | set_bold.
//   0: attribute 7, bold 0.
//   1: bold 8, and the foreground 8 higher if it is 0 to 7, which is to
//      set its bit 3 (a foreground of 8 or more has it set already).
//   5: bit 7 set.
//   30 to 37: the foreground from ColourMap plus bold (the two share no bit).
//   40 to 47: the background from ColourMap.
// Entry 48 stands for every other value: no effect.
struct RenditionEffect {
  uint8_t keep, set, with_bold, keep_bold, set_bold;
};

struct RenditionTable {
  RenditionEffect of[49];
  constexpr RenditionTable() : of{} {
    for (auto& effect : of) effect = {0xFF, 0, 0, 0xFF, 0};
    of[0] = {0, 7, 0, 0, 0};
    of[1] = {0xFF, 0x08, 0, 0, 8};
    of[5] = {0xFF, 0x80, 0, 0xFF, 0};
    for (int i = 0; i < 8; ++i) {
      of[30 + i] = {0xF0, ColourMap[i], 0xFF, 0xFF, 0};
      of[40 + i] = {0x8F, static_cast<uint8_t>(ColourMap[i] << 4), 0, 0xFF, 0};
    }
  }
};

constexpr RenditionTable renditions;

[[gnu::always_inline]] inline void apply_rendition(HotState& hot, uint16_t v) {
  const RenditionEffect& e = renditions.of[v < 48 ? v : 48];
  hot.attribute = static_cast<uint8_t>((hot.attribute & e.keep) | e.set | (hot.bold & e.with_bold));
  hot.bold = static_cast<uint8_t>((hot.bold & e.keep_bold) | e.set_bold);
}

// The "m" loop: a parameter is applied unless reading it took the position
// more than two past the end of the string, so a trailing separator adds a
// final 0.
[[gnu::always_inline]] inline void select_rendition(HotState& hot, ParameterString p) {
  int s = 0;
  for (;;) {
    const Parameter parameter = read_parameter(p, s);
    s = parameter.next;
    if (s > p.length + 2) return;
    apply_rendition(hot, parameter.value);
  }
}

void cursor_position(HotState& hot, ParameterString p, const DisplayOperations& display) {
  if (p.at(0) == 0) {
    hot.row = 0;
    hot.column = 0;
    return;
  }
  const Parameter r = read_parameter(p, 0);
  const Parameter c = read_parameter(p, r.next);
  const int row = std::min<int>(r.value == 0 ? 1 : r.value, display.rows);
  const int column = std::min<int>(c.value == 0 ? 1 : c.value, 80);
  hot.row = row - 1;
  hot.column = column - 1;
}

[[gnu::always_inline]] inline void save_position(const HotState& hot, AnsiState& state) {
  state.saved_row = static_cast<int16_t>(hot.row);
  state.saved_column = static_cast<int16_t>(hot.column);
}

// A position saved in a mode of more rows is limited to this one's pending
// row.
[[gnu::always_inline]] inline void restore_position(HotState& hot, const AnsiState& state, int rows) {
  hot.row = std::min<int>(state.saved_row, rows);
  hot.column = state.saved_column;
}

// Every command but "m", which the interpreter runs in its loop.  The hot
// state goes in and comes back by value, so that the caller's copy never
// has to live in memory.
[[gnu::noinline]] HotState run_command(HotState hot, AnsiState& state, const DisplayOperations& display,
                                       ParameterString p, uint8_t final_byte) {
  switch (final_byte) {
    case 'm':
      select_rendition(hot, p);
      break;
    case 'A':
      hot.row = std::max(hot.row - move_count(p), 0);
      break;
    case 'B':
      hot.row = std::min(hot.row + move_count(p), display.rows - 1);
      break;
    case 'C':
      hot.column = std::min(hot.column + move_count(p), 79);
      break;
    case 'D':
      hot.column = std::max(hot.column - move_count(p), 0);
      break;
    case 'H':
    case 'f':
      cursor_position(hot, p, display);
      break;
    case 'J':
      display.erase_display(display, hot.attribute);
      hot.row = 0;
      hot.column = 0;
      break;
    case 'K':
      display.erase_line(display, hot.row, hot.column, hot.attribute);
      break;
    case 's':
      save_position(hot, state);
      break;
    case 'u':
      restore_position(hot, state, display.rows);
      break;
    default:  // h, l, p and every final byte that names no command
      break;
  }
  return hot;
}

// A command with its parameter string; the colour command, by far the most
// common, without a call.
[[gnu::always_inline]] inline void run_sequence(HotState& hot, AnsiState& state,
                                                const DisplayOperations& display, ParameterString p,
                                                uint8_t final_byte) {
  if (final_byte == 'm') {
    select_rendition(hot, p);
  } else {
    hot = run_command(hot, state, display, p, final_byte);
  }
}

// The change of one value of "m" followed by another's, as one change of
// the same form: the masks distribute over each other bit by bit.
constexpr RenditionEffect compose(RenditionEffect first, RenditionEffect then) {
  return {static_cast<uint8_t>(first.keep & then.keep),
          static_cast<uint8_t>((first.set & then.keep) | then.set | (first.set_bold & then.with_bold)),
          static_cast<uint8_t>((first.with_bold & then.keep) | (first.keep_bold & then.with_bold)),
          static_cast<uint8_t>(first.keep_bold & then.keep_bold),
          static_cast<uint8_t>((first.set_bold & then.keep_bold) | then.set_bold)};
}

// What the sequence of parameter string p and final byte does, read as
// run_command reads it, under the key of its bytes.
[[gnu::noinline]] SequenceMemo make_memo(ParameterString p, uint8_t final_byte, uint64_t key_low,
                                         uint64_t key_high) {
  SequenceMemo memo;
  memo.key[0] = key_low;
  memo.key[1] = key_high;
  switch (final_byte) {
    case 'm': {
      // The loop of select_rendition, each value's change composed onto
      // those before it.
      RenditionEffect effect = {0xFF, 0, 0, 0xFF, 0};
      int s = 0;
      for (;;) {
        const Parameter parameter = read_parameter(p, s);
        s = parameter.next;
        if (s > p.length + 2) break;
        effect = compose(effect, renditions.of[parameter.value < 48 ? parameter.value : 48]);
      }
      memo.keep = effect.keep;
      memo.set = effect.set;
      memo.with_bold = effect.with_bold;
      memo.keep_bold = effect.keep_bold;
      memo.set_bold = effect.set_bold;
      break;
    }
    case 'A':
      memo.row_add = static_cast<int16_t>(-move_count(p));
      break;
    case 'B':
      memo.row_add = static_cast<int16_t>(move_count(p));
      memo.row_below_bottom = 1;
      break;
    case 'C':
      memo.column_add = static_cast<int16_t>(move_count(p));
      break;
    case 'D':
      memo.column_add = static_cast<int16_t>(-move_count(p));
      break;
    case 'H':
    case 'f':
      // row := min(r, V) - 1 is min(r - 1, V - 1), and the same for the
      // column and 80.
      memo.row_keep = 0;
      memo.column_keep = 0;
      if (p.at(0) != 0) {
        const Parameter r = read_parameter(p, 0);
        const Parameter c = read_parameter(p, r.next);
        memo.row_add = static_cast<int16_t>((r.value == 0 ? 1 : r.value) - 1);
        memo.column_add = static_cast<int16_t>((c.value == 0 ? 1 : c.value) - 1);
        memo.row_below_bottom = 1;
      }
      break;
    case 'J':
    case 'K':
    case 's':
    case 'u':
      memo.command = final_byte;
      break;
    default:  // h, l, p and every final byte that names no command
      break;
  }
  return memo;
}

// Applies a memo's change of the attribute, bold and the position, without
// a branch.
[[gnu::always_inline]] inline void apply_memo(HotState& hot, const SequenceMemo& memo, int rows) {
  hot.attribute = static_cast<uint8_t>((hot.attribute & memo.keep) | memo.set | (hot.bold & memo.with_bold));
  hot.bold = static_cast<uint8_t>((hot.bold & memo.keep_bold) | memo.set_bold);
  const int row = (hot.row & memo.row_keep) + memo.row_add;
  hot.row = std::min(std::max(row, 0), rows - memo.row_below_bottom);
  const int column = (hot.column & memo.column_keep) + memo.column_add;
  hot.column = std::min(std::max(column, 0), 79);
}

static_assert(sequence_memo_size == 1 << 10, "memo_slot gives ten bits");

// The entry where a key is kept: one multiplication of its two words, the
// second turned by a bit so that the two do not cancel, and its top bits.
unsigned memo_slot(uint64_t key_low, uint64_t key_high) {
  return static_cast<unsigned>(((key_low ^ std::rotl(key_high, 1)) * 0x9E3779B97F4A7C15u) >> (64 - 10));
}

// Bit 7 of each byte: set where the byte is above 64, its low seven bits
// plus 63 carrying into bit 7 (and never into the next byte).
constexpr uint64_t bytes_above_64(uint64_t word) {
  return (((word & 0x7F7F7F7F7F7F7F7Fu) + 0x3F3F3F3F3F3F3F3Fu) | word) & 0x8080808080808080u;
}

// Runs the sequence whose parameter string begins at `string`, 16 bytes
// of which are in the block, through the memo, and returns where its final
// byte lies; or, when no final byte lies in those 16 bytes, runs nothing
// and returns null.  The key is the 16 bytes with those after the final
// byte cleared, found with no branch but the memo's hit.
[[gnu::always_inline]] inline const uint8_t* run_memo_sequence(HotState& hot, AnsiState& state,
                                                               const DisplayOperations& display, int rows,
                                                               const uint8_t* string) {
  uint64_t low;
  uint64_t high;
  std::memcpy(&low, string, sizeof low);
  std::memcpy(&high, string + 8, sizeof high);
  const uint64_t final_low = bytes_above_64(low);
  const uint64_t final_high = bytes_above_64(high);
  if ((final_low | final_high) == 0) return nullptr;
  // x ^ (x - 1) keeps the bits up to the lowest one set, all of them when
  // none is: the bytes up to the final byte.
  low &= final_low ^ (final_low - 1);
  high &= final_low != 0 ? 0 : final_high ^ (final_high - 1);
  const int length = final_low != 0 ? std::countr_zero(final_low) / 8 : 8 + std::countr_zero(final_high) / 8;
  SequenceMemo& memo = state.memo[memo_slot(low, high)];
  if (memo.key[0] != low || memo.key[1] != high) [[unlikely]]
    memo = make_memo({string, length}, string[length], low, high);
  apply_memo(hot, memo, rows);
  if (memo.command != 0) [[unlikely]] {
    // Some art saves the position before nearly every character.
    if (memo.command == 's') {
      save_position(hot, state);
    } else if (memo.command == 'u') {
      restore_position(hot, state, rows);
    } else {
      hot = run_command(hot, state, display, {string, length}, memo.command);
    }
  }
  return string + length;
}

[[gnu::always_inline]] inline void scroll(HotState& hot, const DisplayOperations& display) {
  display.scroll_up_one_row(display);
  hot.row -= 1;
}

using DrawOperation = void (*)(const DisplayOperations&, int row, int column, uint8_t character,
                               uint8_t attribute);

// Draws through the set's own pointer: the version of the interpreter for
// displays it has no version of its own for.
void draw_through_pointer(const DisplayOperations& d, int row, int column, uint8_t character,
                          uint8_t attribute) {
  d.draw(d, row, column, character, attribute);
}

// Whether a drawing operation writes text cells, which the run path can
// write many at a time.  Told by matching the operation as a template
// argument: comparing function pointers is not a constant expression in
// every build (gcc's sanitizer builds refuse it).
template <DrawOperation Draw>
struct DrawsCells : std::false_type {};
template <>
struct DrawsCells<draw_cell> : std::true_type {};

// The drawing rule: scroll in the pending row first, draw, pace, poll the
// keyboard, advance (wrapping onto the pending row without scrolling).
// With the machine's own poll, whose answer is mostly known without a
// call, the poll is built in.
template <DrawOperation Draw, bool MachinePoll>
[[gnu::always_inline]] inline Flow draw_character(HotState& hot, const DisplayOperations& display,
                                                  uint8_t b) {
  if (hot.row == display.rows) scroll(hot, display);
  Draw(display, hot.row, hot.column, b, hot.attribute);
  if (display.pace) display.pace();
  if (MachinePoll ? KeyWaiting() : display.key_waiting && display.key_waiting()) return Flow::stop;
  if (++hot.column == 80) {
    hot.column = 0;
    hot.row += 1;
  }
  return Flow::go_on;
}

[[gnu::always_inline]] inline void line_feed(HotState& hot, const DisplayOperations& display) {
  hot.row += 1;
  const int v = display.rows;
  if (display.line_feed_waits) {
    if (hot.row == v + 1 || (hot.row == v && hot.column != 0)) scroll(hot, display);
  } else if (hot.row >= v) {
    scroll(hot, display);
  }
}

[[gnu::always_inline]] inline void tab(HotState& hot, const DisplayOperations& display) {
  hot.column = hot.column + 8 - hot.column % 8;
  if (hot.column >= 80) {
    hot.column = 0;
    hot.row += 1;
  }
  if (hot.row >= display.rows) scroll(hot, display);
}

// The bytes that the ground state does not draw: carriage return, line
// feed, tab, escape and the end-of-file mark.
constexpr bool leaves_drawing(uint8_t b) { return b == 13 || b == 10 || b == 9 || b == 27 || b == 26; }

// Where the final byte (any byte above 64) of a parameter string that
// begins at `from` lies, looking no further than `limit`; `limit` when
// none is there.  Eight bytes at a time while eight are left.
const uint8_t* find_final_byte(const uint8_t* from, const uint8_t* limit) {
  while (limit - from >= 8) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    // Bit 7 of each byte: set where the byte is above 64, its low seven
    // bits plus 63 carrying into bit 7 (and never into the next byte).
    const uint64_t above_64 =
        (((word & 0x7F7F7F7F7F7F7F7Fu) + 0x3F3F3F3F3F3F3F3Fu) | word) & 0x8080808080808080u;
    if (above_64 != 0) {
      if constexpr (std::endian::native == std::endian::little) return from + std::countr_zero(above_64) / 8;
      return from + std::countl_zero(above_64) / 8;
    }
    from += 8;
  }
  while (from != limit && *from <= 64) ++from;
  return from;
}

// Runs a sequence whose parameter string begins at `string` and whose
// final byte lies before `limit`, and returns where its final byte is; or,
// when no final byte lies there, runs nothing and returns `limit`.
//
// Most strings are parameters of one to three digits, each followed by
// one ";" but the last (which may have one too).  Of those, parse_param
// reads each parameter as its decimal value and a trailing ";" as a final
// 0, and that is how this reads them, in the same pass that finds the
// final byte.  Any other string is read by parse_param's rules.
[[gnu::always_inline]] inline const uint8_t* run_whole_sequence(HotState& hot, AnsiState& state,
                                                                const DisplayOperations& display,
                                                                const uint8_t* string, const uint8_t* limit) {
  HotState trial = hot;
  const uint8_t* at = string;
  unsigned value = 0;
  int digits = 0;
  bool plain = true;
  for (; at != limit; ++at) {
    const uint8_t c = *at;
    if (static_cast<uint8_t>(c - '0') < 10) {
      value = value * 10 + (c - '0');
      if (++digits > 3) plain = false;
    } else if (c == ';') {
      if (digits == 0) plain = false;
      apply_rendition(trial, static_cast<uint16_t>(value));
      value = 0;
      digits = 0;
    } else {
      break;
    }
  }
  if (at != limit && *at > 64) {
    if (plain && *at == 'm') {
      apply_rendition(trial, static_cast<uint16_t>(value));
      hot = trial;
    } else {
      run_sequence(hot, state, display, {string, static_cast<int>(at - string)}, *at);
    }
    return at;
  }
  // A byte of 64 or less other than a digit or ";" is in the string.
  at = find_final_byte(at, limit);
  if (at != limit) run_sequence(hot, state, display, {string, static_cast<int>(at - string)}, *at);
  return at;
}

#if defined(__SSE2__)
// 32 bytes of zeros, then 32 of ones: from offset 32 - 2n, the mask that
// keeps all but the first n cells of 16.
alignas(64) constexpr uint8_t kept_cells[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Draws the characters from `at` on into text cells, 16 bytes at a time
// while 16 are in the block, up to the first byte below 28 (line ends,
// tab, escape, the end-of-file mark and the rare control characters,
// which the byte loop takes) and as far as the end of the row; says
// whether it drew any.  The n characters of a step go into their cells at once: the 16
// cells from the drawing position are read, the first n replaced, and all
// written back, so that a run's length costs no branch.  The 16 cells lie
// in the screen or its hidden row, as the drawing row is above the
// pending row.  The key polls are taken n at a time while the machine
// knows their answers (no key), so a step draws only then; the pacing
// wait rules the step out.
template <bool MachinePoll>
[[gnu::always_inline]] inline bool draw_cell_run(HotState& hot, uint8_t* memory, const uint8_t*& at,
                                                 const uint8_t* end) {
  bool drew = false;
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i below_28 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(27)), bytes);
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(below_28)) | 0x10000u;
    const int n = std::countr_zero(stops);
    // A run past the end of the row is left to the byte loop, which wraps
    // it: a branch rather than a minimum, so that where the next step
    // begins need not wait for the column, which the sequence before may
    // just have set.
    if (n > 80 - hot.column || n == 0) break;
    if (MachinePoll && !TakeQuietKeyPolls(static_cast<uint32_t>(n))) break;
    uint8_t* const cell = memory + hot.row * text_row_bytes + hot.column * 2;
    const __m128i attribute = _mm_set1_epi8(static_cast<char>(hot.attribute));
    const __m128i keep_low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept_cells + 32 - 2 * n));
    const __m128i keep_high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept_cells + 48 - 2 * n));
    auto* const low = reinterpret_cast<__m128i*>(cell);
    auto* const high = reinterpret_cast<__m128i*>(cell + 16);
    const __m128i old_low = _mm_loadu_si128(low);
    const __m128i old_high = _mm_loadu_si128(high);
    _mm_storeu_si128(low, _mm_or_si128(_mm_and_si128(keep_low, old_low),
                                       _mm_andnot_si128(keep_low, _mm_unpacklo_epi8(bytes, attribute))));
    _mm_storeu_si128(high, _mm_or_si128(_mm_and_si128(keep_high, old_high),
                                        _mm_andnot_si128(keep_high, _mm_unpackhi_epi8(bytes, attribute))));
    at += n;
    hot.column += n;
    drew = true;
    if (hot.column == 80) {
      hot.column = 0;
      hot.row += 1;
      break;
    }
    if (n < 16) break;
  }
  return drew;
}

struct Stretch {
  HotState hot;
  const uint8_t* at;
};

// The ground state over text cells while its bytes are drawn characters
// and sequences that lie whole in the block, 18 bytes or more before its
// end, and line ends: the loop of dense art, in a function of its own so
// that its few values keep to registers.  Returns the state and the first
// byte it leaves to the byte loop: a tab, control character or end-of-file
// mark, a lone escape byte, a sequence of more than 15 characters, a run
// past the end of the row or whose key polls the machine cannot answer at
// once.
template <bool MachinePoll>
[[gnu::noinline]] Stretch draw_text_stretch(HotState hot, AnsiState& state, const DisplayOperations& display,
                                            const uint8_t* at, const uint8_t* end) {
  const int rows = display.rows;
  uint8_t* const memory = display.memory;
  while (end - at >= 18) {
    const uint8_t b = *at;
    if (b == 27) {
      if (at[1] != '[') break;
      const uint8_t* const final_at = run_memo_sequence(hot, state, display, rows, at + 2);
      if (final_at == nullptr) break;
      at = final_at + 1;
    } else if (b >= 28) {
      if (hot.row == rows) scroll(hot, display);
      if (!draw_cell_run<MachinePoll>(hot, memory, at, end)) break;
    } else if (b == 13) {
      hot.column = 0;
      ++at;
    } else if (b == 10) {
      line_feed(hot, display);
      ++at;
    } else {
      break;
    }
  }
  return {hot, at};
}
#endif

// The interpreter over one block, with the display's draw operation fixed
// at compile time so that drawing a character costs no call.  Each version
// stays a function of its own, so that its loop has the registers to itself.
// The display's fields are copied into a local set, which no write into
// screen memory can reach, so that the drawing loop keeps them in
// registers; the operations that are called get the caller's set.
template <DrawOperation Draw, bool MachinePoll>
[[gnu::noinline]] Flow interpret(AnsiState& state, const DisplayOperations& display, const uint8_t* bytes,
                                 size_t count) {
  const DisplayOperations local = display;
  const int rows = local.rows;
  const auto pace = local.pace;
  const auto key_waiting = local.key_waiting;
  HotState hot = load_hot_state(state);
  const uint8_t* at = bytes;
  const uint8_t* const end = bytes + count;
  auto stop = [&] {
    store_hot_state(hot, state);
    return Flow::stop;
  };
  while (at != end) {
    switch (hot.parser) {
      case Parser::ground: {
#if defined(__SSE2__)
        if constexpr (DrawsCells<Draw>::value && std::endian::native == std::endian::little) {
          if (pace == nullptr && (MachinePoll || key_waiting == nullptr) && end - at >= 18) {
            const Stretch stretch = draw_text_stretch<MachinePoll>(hot, state, display, at, end);
            hot = stretch.hot;
            at = stretch.at;
            if (at == end) break;
          }
        }
#endif
        const uint8_t b = *at;
        if (!leaves_drawing(b)) [[likely]] {
          // Drawn characters, one after the other, to the end of the row:
          // the drawing rule with the scroll tested once for them all.
          if (hot.row == rows) scroll(hot, display);
          uint8_t c = b;
          for (;;) {
            Draw(local, hot.row, hot.column, c, hot.attribute);
            ++at;
            if (pace) pace();
            if (MachinePoll ? KeyWaiting() : key_waiting && key_waiting()) [[unlikely]]
              return stop();
            if (++hot.column == 80) {
              hot.column = 0;
              hot.row += 1;
              break;
            }
            if (at == end) break;
            c = *at;
            if (leaves_drawing(c)) break;
          }
          break;
        }
        ++at;
        switch (b) {
          case 13:
            hot.column = 0;
            break;
          case 10:
            line_feed(hot, display);
            break;
          case 9:
            tab(hot, display);
            break;
          case 26:
            return stop();
          default: {  // 27
            // A sequence that lies whole in the block, its parameter string
            // short enough for the buffer, runs from where it lies; any
            // other goes through the parser's states.
            if constexpr (std::endian::native == std::endian::little) {
              if (end - at >= 17 && *at == '[') {
                const uint8_t* const final_at = run_memo_sequence(hot, state, display, rows, at + 1);
                if (final_at != nullptr) {
                  at = final_at + 1;
                  break;
                }
              }
            }
            if (at != end && *at == '[') {
              const uint8_t* const string = at + 1;
              const uint8_t* const limit =
                  end - string > parameter_capacity + 1 ? string + parameter_capacity + 1 : end;
              const uint8_t* const final_at = run_whole_sequence(hot, state, display, string, limit);
              if (final_at != limit) {
                at = final_at + 1;
                break;
              }
            }
            hot.parser = Parser::escape;
            break;
          }
        }
        break;
      }
      case Parser::escape: {
        const uint8_t b = *at++;
        if (b == '[') {
          hot.parser = Parser::bracket;
        } else {
          hot.parser = Parser::ground;
          if (draw_character<Draw, MachinePoll>(hot, display, b) == Flow::stop) return stop();
        }
        break;
      }
      case Parser::bracket:
      case Parser::parameters: {
        // The parameter string, byte after byte, up to its final byte, with
        // its length held in a local meanwhile.
        uint8_t length = state.length;
        uint8_t final_byte = 0;
        while (at != end) {
          const uint8_t b = *at++;
          if (b > 64) {
            final_byte = b;
            break;
          }
          // A string longer than the buffer keeps its first characters; the
          // sequence still ends at its final byte.
          if (length < parameter_capacity) state.parameters[length++] = b;
          hot.parser = Parser::parameters;
        }
        state.length = length;
        if (final_byte != 0) {
          // A final byte that names no command falls through run_command
          // without effect.
          run_sequence(hot, state, display, buffered(state), final_byte);
          state.length = 0;
          hot.parser = Parser::ground;
        }
        break;
      }
    }
  }
  store_hot_state(hot, state);
  return Flow::go_on;
}

}  // namespace

Parameter parse_param(const AnsiState& state, int s) { return read_parameter(buffered(state), s); }

void reset_ansi_state(AnsiState& state) {
  state.row = 0;
  state.column = 0;
  state.attribute = 7;
  state.bold = 0;
  state.parser = Parser::ground;
  state.length = 0;
}

// The text and miniature displays get versions of the interpreter that draw
// with their own operations directly; any other set draws through its
// pointer.
Flow interpret_block(AnsiState& state, const DisplayOperations& display, const uint8_t* bytes, size_t count) {
  const bool machine_poll = display.key_waiting == KeyWaiting;
  if (display.draw == draw_cell) {
    return machine_poll ? interpret<draw_cell, true>(state, display, bytes, count)
                        : interpret<draw_cell, false>(state, display, bytes, count);
  }
  if (display.draw == draw_pixels) {
    return machine_poll ? interpret<draw_pixels, true>(state, display, bytes, count)
                        : interpret<draw_pixels, false>(state, display, bytes, count);
  }
  return interpret<draw_through_pointer, false>(state, display, bytes, count);
}

}  // namespace ombrisk
