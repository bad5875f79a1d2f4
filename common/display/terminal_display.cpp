// The terminal display.
#include "host.h"

std::unique_ptr<Display> CreateTerminalDisplay(std::string& error) {
  error = "the terminal display is not built yet";
  return nullptr;
}
