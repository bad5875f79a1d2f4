// DOS names on the host's file system: error codes, paths found without
// regard to case, DOS's name patterns.
#include "dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "dos_pattern.h"

namespace pc::dos {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The host's name for one directory entry: the exact name when it exists,
// else the first entry that matches it without regard to case, else the
// name as given.
std::string FindEntry(const std::string& directory, const std::string& name) {
  std::string exact = Join(directory, name);
  if (Exists(exact)) return exact;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return exact;
  std::string found = exact;
  while (dirent* e = readdir(dir)) {
    if (SameName(e->d_name, name)) {
      found = Join(directory, e->d_name);
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

int DosError(int host_errno, Access access) {
  switch (host_errno) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDriveNotReady;
    case EIO:
      return access == Access::kWrite ? kWriteFault : access == Access::kRead ? kReadFault : kGeneralFailure;
    default:
      return kGeneralFailure;
  }
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Turns a DOS path into the host path it names.  False for another drive,
// which this machine does not have.
bool HostPath(std::string_view dos, std::string& host) {
  std::string path(dos);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(path[0])) != 'C') return false;
    path.erase(0, 2);
  }
  std::string result = (!path.empty() && path[0] == '/') ? "/" : "";
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    result = part == ".." ? Join(result, "..") : FindEntry(result, part);
  }
  host = result.empty() ? "." : result;
  return true;
}

bool ReadOnlyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

// The code for a name that is not there: 3 when a directory on its way is
// missing, else 2.  A symbolic link that leads nowhere counts by where it
// leads, so a link into a missing directory is a path that is not found.
int NotFoundCode(std::string host) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[4096];
    const ssize_t n = readlink(host.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = host.rfind('/');
    if (link[0] == '/' || slash == std::string::npos) {
      host = link;
    } else {
      host.resize(slash + 1);
      host += link;
    }
  }
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return kFileNotFound;
  const std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  struct stat st;
  return (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? kFileNotFound : kPathNotFound;
}

}  // namespace pc::dos

namespace {

// Matches one part of a name (before or after the dot) against a part of
// a DOS pattern: "?" takes any one character or none at the end, "*" the
// rest of the part.
bool MatchPart(std::string_view name, std::string_view pattern) {
  size_t i = 0;
  for (size_t p = 0; p < pattern.size(); ++p) {
    const char pc = pattern[p];
    if (pc == '*') return true;
    if (pc == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size() ||
        std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(pc))) {
      return false;
    }
    ++i;
  }
  return i == name.size();
}

}  // namespace

bool MatchDosPattern(std::string_view name, std::string_view pattern) {
  const size_t nd = name.rfind('.');
  const size_t pd = pattern.rfind('.');
  const std::string_view name_base = nd == std::string_view::npos ? name : name.substr(0, nd);
  const std::string_view name_ext = nd == std::string_view::npos ? std::string_view() : name.substr(nd + 1);
  const std::string_view pat_base = pd == std::string_view::npos ? pattern : pattern.substr(0, pd);
  const std::string_view pat_ext = pd == std::string_view::npos ? std::string_view() : pattern.substr(pd + 1);
  return MatchPart(name_base, pat_base) && MatchPart(name_ext, pat_ext);
}
