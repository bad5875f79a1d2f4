// The terminal session: the terminal the process runs in, taken over for
// the display and put back as it was on every way out (shutdown, exit, and
// the signals that end a process), and for the time a stop lasts, as
// full-screen terminal programs do.
//
// The terminal is put in raw mode with signals off, so Ctrl-C is the key 3
// and Ctrl-\ gives Ctrl-Break; the picture goes to the alternate screen.
//
// Whatever the process writes to its standard error meanwhile (a sound
// library's complaints, say) would land in the middle of the picture when
// that is the same terminal: it is held back and written out once the
// terminal is restored.
#pragma once

#include <string>

// Takes the terminal over; false with `error` set when standard input and
// output are not a terminal or its modes cannot be read.
bool OpenTerminalSession(std::string& error);
// True from OpenTerminalSession until the terminal is put back.
bool TerminalSessionOpen();
// True while the terminal is handed back for a stop (SIGTSTP, SIGTTIN,
// SIGTTOU) and not yet taken again: nothing is drawn meanwhile.
bool TerminalGivenBack();
// Puts the terminal back: the alternate screen left, the modes restored,
// the held standard error written out.  `left_behind` (may be empty) is
// written to the terminal's own screen after the alternate one is gone.
void CloseTerminalSession(const std::string& left_behind);

// True when the terminal has been resized, or has come back from being
// stopped, since TerminalChangeSeen last ran.
bool TerminalChanged();
// Takes note of a change: a process that was stopped and continued in the
// foreground takes the terminal again (raw mode, the alternate screen,
// cleared, the cursor hidden); everything must then be drawn again.
void TerminalChangeSeen();
// The terminal's size in character cells (80 x 25 when it cannot be read).
void TerminalSize(int& columns, int& lines);
// Shows `title` as the terminal's title, the terminal's own kept to be
// given back on every way out; "" gives it back now.
void SetTerminalTitle(const std::string& title);

// Writes all of `data` to the terminal; false when the terminal has gone.
bool WriteTerminal(const std::string& data);
