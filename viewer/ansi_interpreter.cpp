#include "ansi_interpreter.h"

#include <algorithm>
#include <cstring>

#include "displays.h"

namespace ombrisk {
namespace {

// ANSI colour number to PC colour number.
constexpr uint8_t ColourMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t parameter_at(const AnsiState& state, int position) {
  return position < state.length ? state.parameters[position] : 0;
}

// A character's digit value, with no test that it is a digit.
uint16_t digit(uint8_t c) { return static_cast<uint8_t>(c - 48); }

// parse_param's reading, defined here so that the commands' loops have it
// without a call.
[[gnu::always_inline]] inline Parameter read_parameter(const AnsiState& state, int s) {
  const uint8_t c1 = parameter_at(state, s);
  const uint8_t c2 = parameter_at(state, s + 1);
  const uint8_t c3 = parameter_at(state, s + 2);
  if (c2 == ';' || c2 == 0) return {static_cast<uint16_t>(c1 == 0 ? 0 : digit(c1)), s + 2};
  if (c3 == ';' || c3 == 0) return {static_cast<uint16_t>(10 * digit(c1) + digit(c2)), s + 3};
  return {static_cast<uint16_t>(100 * digit(c1) + 10 * digit(c2) + digit(c3)), s + 4};
}

// The count of a cursor move: the first parameter, 1 when it is 0 or absent.
int move_count(const AnsiState& state) {
  const uint16_t n = read_parameter(state, 0).value;
  return n == 0 ? 1 : n;
}

void apply_rendition(AnsiState& state, uint16_t v) {
  if (v == 0) {
    state.attribute = 7;
    state.bold = 0;
  } else if (v == 1) {
    state.bold = 8;
    if ((state.attribute & 0x0F) < 8) state.attribute += 8;
  } else if (v == 5) {
    state.attribute |= 0x80;
  } else if (v >= 30 && v <= 37) {
    state.attribute = static_cast<uint8_t>((state.attribute & 0xF0) | (ColourMap[v - 30] + state.bold));
  } else if (v >= 40 && v <= 47) {
    state.attribute = static_cast<uint8_t>((state.attribute & 0x8F) | (ColourMap[v - 40] << 4));
  }
}

// The "m" loop: a parameter is applied unless reading it took the position
// more than two past the end of the string, so a trailing separator adds a
// final 0.
void select_rendition(AnsiState& state) {
  int s = 0;
  for (;;) {
    const Parameter p = read_parameter(state, s);
    s = p.next;
    if (s > state.length + 2) return;
    apply_rendition(state, p.value);
  }
}

void cursor_position(AnsiState& state, const DisplayOperations& display) {
  if (parameter_at(state, 0) == 0) {
    state.row = 0;
    state.column = 0;
    return;
  }
  const Parameter r = read_parameter(state, 0);
  const Parameter c = read_parameter(state, r.next);
  const int row = std::min<int>(r.value == 0 ? 1 : r.value, display.rows);
  const int column = std::min<int>(c.value == 0 ? 1 : c.value, 80);
  state.row = static_cast<int16_t>(row - 1);
  state.column = static_cast<int16_t>(column - 1);
}

void run_command(AnsiState& state, const DisplayOperations& display, uint8_t final_byte) {
  switch (final_byte) {
    case 'm':
      select_rendition(state);
      break;
    case 'A':
      state.row = static_cast<int16_t>(std::max(state.row - move_count(state), 0));
      break;
    case 'B':
      state.row = static_cast<int16_t>(std::min(state.row + move_count(state), display.rows - 1));
      break;
    case 'C':
      state.column = static_cast<int16_t>(std::min(state.column + move_count(state), 79));
      break;
    case 'D':
      state.column = static_cast<int16_t>(std::max(state.column - move_count(state), 0));
      break;
    case 'H':
    case 'f':
      cursor_position(state, display);
      break;
    case 'J':
      display.erase_display(display, state.attribute);
      state.row = 0;
      state.column = 0;
      break;
    case 'K':
      display.erase_line(display, state.row, state.column, state.attribute);
      break;
    case 's':
      state.saved_row = state.row;
      state.saved_column = state.column;
      break;
    case 'u':
      // A position saved in a mode of more rows is limited to this one's
      // pending row.
      state.row = static_cast<int16_t>(std::min<int>(state.saved_row, display.rows));
      state.column = state.saved_column;
      break;
    default:  // h, l, p and every final byte that names no command
      break;
  }
}

// The part of the state that nearly every byte reads or changes.  While a
// block runs it is held in a local, which no write into screen memory can
// reach, so that it stays in registers; it goes back into the state for a
// command and at the end of the block.
struct HotState {
  int row;
  int column;
  uint8_t attribute;
  Parser parser;
};

HotState load_hot_state(const AnsiState& state) { return {state.row, state.column, state.attribute, state.parser}; }

void store_hot_state(const HotState& hot, AnsiState& state) {
  state.row = static_cast<int16_t>(hot.row);
  state.column = static_cast<int16_t>(hot.column);
  state.attribute = hot.attribute;
  state.parser = hot.parser;
}

[[gnu::always_inline]] inline void scroll(HotState& hot, const DisplayOperations& display) {
  display.scroll_up_one_row(display);
  hot.row -= 1;
}

using DrawOperation = void (*)(const DisplayOperations&, int row, int column, uint8_t character, uint8_t attribute);

// Draws through the set's own pointer: the version of the interpreter for
// displays it has no version of its own for.
void draw_through_pointer(const DisplayOperations& d, int row, int column, uint8_t character, uint8_t attribute) {
  d.draw(d, row, column, character, attribute);
}

// The drawing rule: scroll in the pending row first, draw, pace, poll the
// keyboard, advance (wrapping onto the pending row without scrolling).
template <DrawOperation Draw>
[[gnu::always_inline]] inline Flow draw_character(HotState& hot, const DisplayOperations& display, uint8_t b) {
  if (hot.row == display.rows) scroll(hot, display);
  Draw(display, hot.row, hot.column, b, hot.attribute);
  if (display.pace) display.pace();
  if (display.key_waiting && display.key_waiting()) return Flow::stop;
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

void end_sequence(AnsiState& state) {
  state.length = 0;
  state.parser = Parser::ground;
}

// The interpreter over one block, with the display's draw operation fixed
// at compile time so that drawing a character costs no call.  Each version
// stays a function of its own, so that its loop has the registers to itself.
template <DrawOperation Draw>
[[gnu::noinline]] Flow interpret(AnsiState& state, const DisplayOperations& display, const uint8_t* bytes, size_t count) {
  HotState hot = load_hot_state(state);
  const uint8_t* at = bytes;
  const uint8_t* const end = bytes + count;
  while (at != end) {
    switch (hot.parser) {
      case Parser::ground:
        // Byte after byte until one leaves the ground state.
        do {
          const uint8_t b = *at++;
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
            case 27:
              hot.parser = Parser::escape;
              break;
            case 26:
              store_hot_state(hot, state);
              return Flow::stop;
            [[likely]] default:
              if (draw_character<Draw>(hot, display, b) == Flow::stop) [[unlikely]] {
                store_hot_state(hot, state);
                return Flow::stop;
              }
              break;
          }
        } while (hot.parser == Parser::ground && at != end);
        break;
      case Parser::escape: {
        const uint8_t b = *at++;
        if (b == '[') {
          hot.parser = Parser::bracket;
        } else {
          hot.parser = Parser::ground;
          if (draw_character<Draw>(hot, display, b) == Flow::stop) {
            store_hot_state(hot, state);
            return Flow::stop;
          }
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
          store_hot_state(hot, state);
          run_command(state, display, final_byte);
          end_sequence(state);
          hot = load_hot_state(state);
        }
        break;
      }
    }
  }
  store_hot_state(hot, state);
  return Flow::go_on;
}

}  // namespace

Parameter parse_param(const AnsiState& state, int s) { return read_parameter(state, s); }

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
  if (display.draw == draw_cell) return interpret<draw_cell>(state, display, bytes, count);
  if (display.draw == draw_pixels) return interpret<draw_pixels>(state, display, bytes, count);
  return interpret<draw_through_pointer>(state, display, bytes, count);
}

}  // namespace ombrisk
