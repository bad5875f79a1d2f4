// Feeds any text to the key-script parser: it must either give keys or a
// message, never crash or read past the script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptKey> keys;
  std::string error;
  if (!ParseKeyScript(script, keys, error) && error.empty()) __builtin_trap();
  return 0;
}
