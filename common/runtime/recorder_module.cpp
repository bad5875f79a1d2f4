// Loading the recorder module: found relative to the program's own file,
// in the library folder of the same prefix (ZOVAR_RECORDER_MODULE, set by
// the build: the build tree and an installation have the same layout).
#include "recorder_module.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

namespace {

// The folder of the running program's file, or "" when the host cannot
// say.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string file(path, static_cast<size_t>(length));
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

template <typename Entry>
bool Find(void* handle, const char* name, Entry& entry, std::string& error) {
  entry = reinterpret_cast<Entry>(dlsym(handle, name));
  if (!entry) error = std::string("the recorder module has no ") + name;
  return entry != nullptr;
}

}  // namespace

const RecorderModule* LoadRecorderModule(std::string& error) {
  static RecorderModule module;
  static bool loaded = false;
  if (loaded) return &module;
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    error = "cannot find the program's own folder to load the recorder from";
    return nullptr;
  }
  const std::string path = folder + "/" + ZOVAR_RECORDER_MODULE;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("cannot load the recorder: ") + (why ? why : path.c_str());
    return nullptr;
  }
  if (!Find(handle, "ZovarRecordingFormats", module.formats, error) ||
      !Find(handle, "ZovarRecordingFormatKnown", module.format_known, error) ||
      !Find(handle, "ZovarCreateRecorder", module.create, error)) {
    dlclose(handle);
    return nullptr;
  }
  loaded = true;
  return &module;
}
