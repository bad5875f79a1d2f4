#include "render_sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "output_file.h"

namespace {

std::string JournalPath(const std::string& folder) { return folder + "/" + kRenderJournal; }

// Syncs `path` itself (fsync) or its whole file system (syncfs); false
// with errno set when that fails.
bool Sync(const std::string& path, bool whole_file_system) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool ok = (whole_file_system ? syncfs(fd) : fsync(fd)) == 0;
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

}  // namespace

std::set<std::string> UnfinishedOutputs(const std::string& folder) {
  std::set<std::string> names;
  std::ifstream in(JournalPath(folder), std::ios::binary);
  std::string name;
  // The names end with NUL, as a name may hold any other byte.
  while (std::getline(in, name, '\0')) {
    if (!name.empty()) names.insert(name);
  }
  return names;
}

bool WriteRenderJournal(const std::string& folder, const std::set<std::string>& names, std::string& error) {
  const std::string path = JournalPath(folder);
  if (names.empty()) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = std::strerror(errno);
      return false;
    }
  } else {
    OutputFile file;
    if (!file.Open(path, error)) return false;
    for (const std::string& name : names) std::fwrite(name.c_str(), 1, name.size() + 1, file.Stream());
    if (!file.Commit(error)) return false;
  }
  // The journal's name in its folder reaches the disk too.
  if (!Sync(folder, false)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool SyncOutputs(const std::string& folder, const std::vector<std::string>& outputs, std::string& error) {
  // One sync a file system: the output folder's, and any other an output
  // landed on (a folder below the output folder may be a mount point).
  std::set<dev_t> synced;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) synced.insert(st.st_dev);
  for (const std::string& output : outputs) {
    if (stat(output.c_str(), &st) == 0 && synced.insert(st.st_dev).second && !Sync(output, true)) {
      error = std::strerror(errno);
      return false;
    }
  }
  if (!Sync(folder, true)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}
