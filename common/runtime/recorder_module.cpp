// Loading the recorder module from the one path the program holds: the
// build tree's module for the programs the build makes, the installed
// module once the installation has written its path into the installed
// program (module_path_slot.h).  The program's own folder plays no part,
// so a copy of a program anywhere loads the module it was built or
// installed with, and nothing planted beside the copy.
//
// Before loading, the module and every folder above it are checked: each
// must belong to the user or to root, and none may be writable by anyone
// else (a folder with the sticky bit, such as /tmp, may hold the folders
// above the module's own, since there only an entry's owner can replace
// it).  A module that fails is refused with a line saying why.
#include "recorder_module.h"

#include <dlfcn.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module_path_slot.h"

// The slot, filled by the build with ZOVAR_RECORDER_MODULE.  It is not
// const, and it has external linkage, so the compiler reads the path from
// the program's file as installed instead of folding the build's path into
// the code.
extern "C" {
[[gnu::used]] char zovar_recorder_module_path[kModulePathSlotSize] =
    ZOVAR_MODULE_PATH_MARKER ZOVAR_RECORDER_MODULE;
}

namespace {

const char* RecorderModulePath() { return zovar_recorder_module_path + kModulePathMarkerSize; }

// True when the group `gid` holds nobody but the user: the user's own
// group, named after the user, as systems that give each user a group of
// their own (and a umask of 002) make it.
bool OwnGroup(gid_t gid) {
  std::vector<char> buffer(16384);
  struct passwd user {};
  struct passwd* found_user = nullptr;
  if (getpwuid_r(geteuid(), &user, buffer.data(), buffer.size() / 2, &found_user) != 0 || !found_user)
    return false;
  if (user.pw_gid != gid) return false;
  struct group group {};
  struct group* found_group = nullptr;
  char* second_half = buffer.data() + buffer.size() / 2;
  if (getgrgid_r(gid, &group, second_half, buffer.size() / 2, &found_group) != 0 || !found_group)
    return false;
  if (std::strcmp(group.gr_name, user.pw_name) != 0) return false;
  for (char** member = group.gr_mem; *member; ++member) {
    if (std::strcmp(*member, user.pw_name) != 0) return false;
  }
  return true;
}

// Why another user could change what `st` (of `path`) holds, or "" when
// nobody but the user and root can.  `sticky_ok`: a folder whose sticky
// bit keeps each entry to its owner passes though all may write in it.
std::string WhyUnsafe(const std::string& path, const struct stat& st, bool sticky_ok) {
  const uid_t me = geteuid();
  if (st.st_uid != 0 && st.st_uid != me) {
    return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  }
  const bool sticky = sticky_ok && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  if ((st.st_mode & S_IWOTH) != 0 && !sticky) return path + " can be written by every user";
  if ((st.st_mode & S_IWGRP) != 0 && !sticky && !OwnGroup(st.st_gid)) {
    return path + " can be written by the users of its group";
  }
  return "";
}

// Checks the module at `path` and the folders above it and returns the
// module's own path, without symbolic links, to load it by; "" with
// `error` set when it may not be loaded.
std::string SafeToLoad(const char* path, std::string& error) {
  char real[PATH_MAX];
  if (!realpath(path, real)) {
    error = std::string("cannot load the recorder: ") + path + ": " + std::strerror(errno);
    return "";
  }
  std::string module(real);
  const std::string refused = std::string("refusing to load the recorder module ") + path + ": ";
  // From the root down, so that each folder is looked at only once the
  // one holding it is known to be safe.
  for (size_t slash = 0; slash != std::string::npos; slash = module.find('/', slash + 1)) {
    const std::string folder = slash == 0 ? "/" : module.substr(0, slash);
    const bool own_folder = module.find('/', slash + 1) == std::string::npos;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = refused + folder + " is not a folder";
      return "";
    }
    const std::string why = WhyUnsafe(folder, st, !own_folder);
    if (!why.empty()) {
      error = refused + why;
      return "";
    }
  }
  struct stat st {};
  if (lstat(module.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = refused + module + " is not a regular file";
    return "";
  }
  const std::string why = WhyUnsafe(module, st, false);
  if (!why.empty()) {
    error = refused + why;
    return "";
  }
  return module;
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
  const char* path = RecorderModulePath();
  const std::string checked = SafeToLoad(path, error);
  if (checked.empty()) return nullptr;
  void* handle = dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("cannot load the recorder: ") + (why ? why : path);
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
