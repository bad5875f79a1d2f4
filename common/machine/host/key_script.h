// The --keys script: the keys a run types, in order, and the waits
// between them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ScriptKey {
  // Milliseconds of the run's clock after the previous key was pressed (or
  // after the start); -1 when the key is typed as soon as the program reads
  // the keyboard with the buffer empty.
  int64_t delay_ms = -1;
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool ctrl_break = false;  // {Ctrl-Break}
  // False for the closing wait of a script that ends in {wait:MS}: it
  // presses nothing, and the script is used up only once it has passed.
  bool presses = true;
};

// Parses a script such as "abc{Enter}{wait:500}{F1}".  On a bad script
// returns false with a message naming the fault in `error`.
bool ParseKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error);
