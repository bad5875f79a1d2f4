// DOS files on the host's file system.  The host's root is drive C:; both
// "\" and "/" separate directories; names are found without regard to
// case, as DOS finds them; results are DOS error codes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "pc.h"

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kNoMoreFiles = 18;
constexpr int kDiskWriteError = 101;
constexpr int kWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kWriteFault = 160;
constexpr int kReadFault = 161;
constexpr int kGeneralFailure = 162;

enum class Access { kOpen, kWrite, kRead };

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

bool MatchDos(std::string_view name, std::string_view pattern) {
  const size_t nd = name.rfind('.');
  const size_t pd = pattern.rfind('.');
  const std::string_view name_base = nd == std::string_view::npos ? name : name.substr(0, nd);
  const std::string_view name_ext = nd == std::string_view::npos ? std::string_view() : name.substr(nd + 1);
  const std::string_view pat_base = pd == std::string_view::npos ? pattern : pattern.substr(0, pd);
  const std::string_view pat_ext = pd == std::string_view::npos ? std::string_view() : pattern.substr(pd + 1);
  return MatchPart(name_base, pat_base) && MatchPart(name_ext, pat_ext);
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

// Opens a file that a program reads or writes.  Such a file is a regular
// file or a character device (/dev/null, /dev/full); anything else (a FIFO,
// a socket, a block device, a directory) is refused with access denied, as
// DOS refuses a device it cannot use.  The open itself never waits: a FIFO
// with nobody at its other end would otherwise hold the program for good.
int OpenFile(const std::string& host, int flags, int& handle) {
  const int fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    // Creating makes the file itself, so only a directory can be missing.
    if (error == ENOENT) return (flags & O_CREAT) ? kPathNotFound : NotFoundCode(host);
    struct stat st;
    // A FIFO that nobody reads and a socket refuse a writer with ENXIO;
    // for a character device it means the device is not there.
    if (error == ENXIO && stat(host.c_str(), &st) == 0 && !S_ISCHR(st.st_mode)) return kAccessDenied;
    return DosError(error, Access::kOpen);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    close(fd);
    return kAccessDenied;
  }
  // Reads and writes wait as they always do; only the open must not.
  const int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  handle = fd;
  return 0;
}

// Hands over the next gathered name that is a readable ordinary file.  The
// names are taken in the order gathered, and all of them are let go once
// the last is handed over.  A name the directory listed as an ordinary file
// needs no look at the file itself but the check that it can be read.
int NextMatch(SearchRecord& rec) {
  try {
    while (rec.next < rec.pending.size()) {
      const SearchRecord::Gathered& found = rec.pending[rec.next++];
      const std::string full =
          rec.directory.empty() ? found.host_name : rec.directory + "/" + found.host_name;
      struct stat st;
      if (!found.ordinary && (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
      if (access(full.c_str(), R_OK) != 0) continue;
      rec.host_name = found.host_name;
      rec.name = Upper(found.host_name);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    rec = SearchRecord();
    return kNotEnoughMemory;
  }
  rec = SearchRecord();
  return kNoMoreFiles;
}

}  // namespace

int DosCreate(std::string_view name, int& handle) {
  handle = -1;
  std::string host;
  if (!HostPath(name, host)) return kPathNotFound;
  // A file with none of its write bits set is read-only, as DOS keeps it,
  // even for a host user (root) whom the host would let write.
  if (ReadOnlyFile(host)) return kAccessDenied;
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  return OpenFile(host, O_WRONLY | O_CREAT | O_TRUNC, handle);
}

int DosOpenRead(std::string_view name, int& handle) {
  handle = -1;
  std::string host;
  if (!HostPath(name, host)) return kPathNotFound;
  return OpenFile(host, O_RDONLY, handle);
}

int DosWrite(int handle, const void* data, size_t count) {
  if (handle < 0) return kInvalidHandle;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(handle, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno, Access::kWrite);
    }
    if (n == 0) return kDiskWriteError;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int DosRead(int handle, void* buffer, size_t count, size_t& got) {
  got = 0;
  if (handle < 0) return kInvalidHandle;
  for (;;) {
    const ssize_t n = read(handle, buffer, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosError(errno, Access::kRead);
    }
    got = static_cast<size_t>(n);
    return 0;
  }
}

int DosClose(int handle) {
  if (handle < 0) return kInvalidHandle;
  return close(handle) == 0 ? 0 : DosError(errno, Access::kWrite);
}

int DosChangeDirectory(std::string_view path) {
  std::string host;
  if (path.empty() || !HostPath(path, host)) return kPathNotFound;
  return chdir(host.c_str()) == 0 ? 0 : kPathNotFound;
}

void DosWriteStandardOutput(std::string_view text) {
  PutString(text);
  // The host's lines end with a line feed alone.
  pc::Machine& m = *pc::machine;
  for (const char c : text) {
    if (c == '\r' || m.standard_output_used == sizeof m.standard_output) continue;
    m.standard_output[m.standard_output_used++] = c;
  }
}

int TextRewrite(TextFile& file, std::string_view name) {
  file.used = 0;
  return DosCreate(name, file.handle);
}

int TextWrite(TextFile& file, std::string_view text) {
  for (char c : text) {
    file.buffer[file.used++] = static_cast<uint8_t>(c);
    if (file.used == sizeof file.buffer) {
      file.used = 0;
      if (const int error = DosWrite(file.handle, file.buffer, sizeof file.buffer)) return error;
    }
  }
  return 0;
}

int TextWriteLine(TextFile& file, std::string_view text) {
  if (const int error = TextWrite(file, text)) return error;
  return TextWrite(file, "\r\n");
}

int TextClose(TextFile& file) {
  if (file.used > 0) {
    const size_t used = file.used;
    file.used = 0;
    if (const int error = DosWrite(file.handle, file.buffer, used)) {
      DosClose(file.handle);
      file.handle = -1;
      return error;
    }
  }
  const int error = DosClose(file.handle);
  file.handle = -1;
  return error;
}

int DosFindFirst(std::string_view spec, uint8_t attribute, SearchRecord& rec) {
  (void)attribute;  // ordinary files are all this machine lists
  rec = SearchRecord();
  // Gathering a big directory's names takes memory; running out of it is
  // DOS's "not enough memory", and nothing gathered is kept.
  try {
    std::string s(spec);
    std::replace(s.begin(), s.end(), '\\', '/');
    std::string dir_part, pattern;
    const size_t slash = s.rfind('/');
    if (slash != std::string::npos) {
      dir_part = s.substr(0, slash + 1);
      pattern = s.substr(slash + 1);
    } else if (s.size() >= 2 && s[1] == ':') {
      dir_part = s.substr(0, 2);
      pattern = s.substr(2);
    } else {
      pattern = s;
    }
    std::string host_dir;
    if (!HostPath(dir_part.empty() ? "." : dir_part, host_dir)) return kPathNotFound;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_dir.c_str()), closedir);
    if (!dir) return kPathNotFound;
    while (const dirent* e = readdir(dir.get())) {
      const std::string_view name = e->d_name;
      // ".", ".." and hidden files are not listed, nor names that no DOS
      // name can hold: a backslash in a listed name would be read as a
      // path when the file is opened, and lead out of the directory.
      if (name.empty() || name[0] == '.' || name.find('\\') != std::string_view::npos) continue;
      if (MatchDos(name, pattern)) rec.pending.push_back({std::string(name), e->d_type == DT_REG});
    }
    std::sort(rec.pending.begin(), rec.pending.end(),
              [](const SearchRecord::Gathered& a, const SearchRecord::Gathered& b) {
                return a.host_name < b.host_name;
              });
    rec.directory = host_dir == "." ? "" : host_dir;
  } catch (const std::bad_alloc&) {
    rec = SearchRecord();
    return kNotEnoughMemory;
  }
  return NextMatch(rec);
}

int DosFindNext(SearchRecord& rec) { return NextMatch(rec); }
