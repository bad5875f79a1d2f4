// Standard error held back while it would write over the picture.
//
// When the process's standard error is the terminal its standard output
// shows, whatever is written there (a sound library naming every sound
// card it does not find, say) would land in the middle of the terminal
// display's picture.  While a hold lasts, standard error goes to a memory
// file instead, and what it took is written out when the last hold ends.
// The terminal display holds it for as long as it has the terminal, and
// the audio device around its calls into the host's sound libraries.
#pragma once

#include <string>

// Begins a hold; holds nest.  Standard error is diverted only when it is
// the same terminal as standard output.
void HoldStandardError();
// Ends a hold; the last one puts standard error back and writes out what
// it held.  Only async-signal-safe calls.
void ReleaseStandardError();
// Ends every hold at once, for the ways out through a signal.  Only
// async-signal-safe calls.
void ReleaseStandardErrorNow();

// Holds standard error for the life of the object.
class StandardErrorHold {
 public:
  StandardErrorHold() { HoldStandardError(); }
  ~StandardErrorHold() { ReleaseStandardError(); }
  StandardErrorHold(const StandardErrorHold&) = delete;
  StandardErrorHold& operator=(const StandardErrorHold&) = delete;
};

// Takes everything written to standard error for the life of the object,
// whatever standard error is, and neither shows nor writes it: the sound
// libraries' complaints are kept so that one line can stand for them.
// Captures nest inside holds; neither outlives the other out of order.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  // Ends the capture and returns what it took.
  std::string Finish();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

 private:
  int saved_ = -1, file_ = -1;
};
