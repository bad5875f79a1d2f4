// Running programs and services inside a test process.  A test boots a
// fresh headless machine, runs a body over it and gets the exit status;
// the machine's state stays readable afterwards until the next boot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"

// Boots a headless machine with these host options (for example
// "--keys=ab{Enter}", "--adapter=ega-color"), runs the body and returns the
// exit status: the code of EndProgram or RuntimeError, 0 when the body
// returns, 124 for a host stop (idle limit, --stop-at), 255 for a break.
int RunTestProgram(const std::vector<std::string>& host_options,
                   const std::function<void()>& body);

// As RunTestProgram, on the test's own display instead of the headless
// one: a display whose real_time() is true runs the machine on the real
// clock, as the window and terminal displays do.
int RunTestProgramOn(std::unique_ptr<Display> display, const std::vector<std::string>& host_options,
                     const std::function<void()>& body);

// Makes the display-combination service report this active display code
// (any value, the reserved ones included) for the rest of the test process,
// across later runs too; -1 gives the service back to the --adapter setting.
void SetDisplayCombinationCode(int code);
