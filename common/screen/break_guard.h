// The break guard: makes Ctrl-Break harmless for the rest of the run.
#pragma once

// Takes over the Ctrl-Break interrupt (1Bh) with BreakHandler; a second
// call does nothing.
void InstallBreakGuard();

// The Ctrl-Break interrupt routine: clears the BIOS break flag and nothing
// else, so the break reaches the program as an ordinary key 3.
void BreakHandler();
