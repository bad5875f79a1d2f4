// The ANSI interpreter: a step from the bytes of an art file to display
// operations.  All of its memory is the AnsiState handed to it, and all it
// does to the screen goes through the DisplayOperations of the mode, so it
// runs the same over video memory, a test's buffer or a fuzzer's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrisk {

enum class Parser : uint8_t { ground, escape, bracket, parameters };

constexpr int parameter_capacity = 30;

// What a control sequence does, kept once it has been read, under its
// bytes after ESC[ up to and with its final byte, zeros after them: `key`
// holds the first 16 of those bytes, and a string of up to 15 characters
// fits.  The colour command and the cursor moves reduce to one change of
// the attribute, of bold and of the position:
//   attribute := (attribute & keep) | set | (bold & with_bold),
//   bold := (bold & keep_bold) | set_bold,
//   row := (row & row_keep) + row_add, then limited to 0 and to V (to V - 1
//   when row_below_bottom is 1), and
//   column := (column & column_keep) + column_add, limited to 0 and 79.
// A command that does more (erasing, saving and restoring the position)
// is named by `command`, its final byte, and run as it stands.  An entry
// of zeros matches no sequence.
struct SequenceMemo {
  uint64_t key[2] = {0, 0};
  uint8_t keep = 0xFF, set = 0, with_bold = 0, keep_bold = 0xFF, set_bold = 0;
  uint8_t row_below_bottom = 0;
  uint8_t command = 0;
  int16_t row_keep = -1, row_add = 0;
  int16_t column_keep = -1, column_add = 0;
};

constexpr int sequence_memo_size = 1024;

struct AnsiState {
  // The drawing position: row 0 to V (row V is the pending row just below
  // the screen), column 0 to 79.
  int16_t row = 0;
  int16_t column = 0;
  uint8_t attribute = 7;
  uint8_t bold = 0;  // 0 or 8, added to every foreground a colour command sets
  Parser parser = Parser::ground;
  uint8_t parameters[parameter_capacity] = {};
  uint8_t length = 0;
  // The position stored by ESC[s; kept from one display to the next.
  int16_t saved_row = 0;
  int16_t saved_column = 0;
  // The sequences read so far, each in the entry a hash of its bytes
  // chooses, in place of any other read there before; what a sequence does
  // depends on its bytes alone, so the memo is never out of date.
  alignas(64) SequenceMemo memo[sequence_memo_size];
};

// One set of operations per display mode.  `memory` and `rows` belong to
// the mode; the functions receive the set so that one function can serve
// several modes.  For the text and miniature displays' own draw operations
// the interpreter runs a version of itself that draws without a call.
struct DisplayOperations {
  uint8_t* memory = nullptr;  // text cells (V + 1 rows) or 320x200 pixels
  int rows = 25;              // V
  // True in the text modes: a line feed that ends at column 0 of the
  // pending row waits for the next drawn character before scrolling.
  bool line_feed_waits = true;
  void (*draw)(const DisplayOperations&, int row, int column, uint8_t character, uint8_t attribute) = nullptr;
  void (*scroll_up_one_row)(const DisplayOperations&) = nullptr;
  void (*erase_display)(const DisplayOperations&, uint8_t attribute) = nullptr;
  void (*erase_line)(const DisplayOperations&, int row, int column, uint8_t attribute) = nullptr;
  // The pacing wait after each drawn character, and the keyboard poll that
  // stops the display; either may be absent.
  void (*pace)() = nullptr;
  bool (*key_waiting)() = nullptr;
};

enum class Flow : uint8_t { go_on, stop };

struct Parameter {
  uint16_t value;
  int next;
};

// Reads one parameter of one to three characters and its separator from
// position s of the state's parameter buffer.
Parameter parse_param(const AnsiState& state, int s);

// Puts the state back to the start of a display; the saved position stays.
void reset_ansi_state(AnsiState& state);

// Runs the interpreter over count bytes.  Stop means byte 26 or a key ended
// the display.
Flow interpret_block(AnsiState& state, const DisplayOperations& display, const uint8_t* bytes, size_t count);

}  // namespace ombrisk
