// The break guard.  Once installed it owns the Ctrl-Break interrupt for the
// rest of the run; the machine puts the earlier vector back when the
// program ends, and the guard counts as gone from then on.
#include "break_guard.h"

#include "machine.h"

namespace {

bool BreakGuardInstalled = false;

void ForgetBreakGuard() { BreakGuardInstalled = false; }

}  // namespace

void InstallBreakGuard() {
  if (BreakGuardInstalled) return;
  BreakGuardInstalled = true;
  AtProgramEnd(ForgetBreakGuard);
  SetInterruptVector(kCtrlBreakInterrupt, BreakHandler);
}

void BreakHandler() {
  // Clears the Ctrl-Break bit 7 with bits 0 and 4 to 6 of the BIOS break
  // flag byte; nothing else, so the program goes on.
  BiosDataArea()[kBiosBreakFlag] &= 0x0E;
}
