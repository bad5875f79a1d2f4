#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// As many links as the kernel follows in a path.
constexpr int kMostLinks = 40;
// The target's name as far as it goes into the temporary's, which must
// stay within the 255 bytes a name may have.
constexpr size_t kMostNameInTemporary = 200;
constexpr int kTemporaryTries = 100;

bool sync_each_file = true;

// The folder part of `path`, with its slash ("" for a bare name).
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What stands at an output's name.
enum class Target {
  kNew,      // nothing yet
  kRegular,  // a regular file, to be replaced
  kDirect,   // anything else, to be written as it is
};

// Follows `path` through symbolic links to the name of what is to be
// written and says what stands there; false with errno set when that
// cannot be found out.  The links below /proc (/dev/stdout leads there)
// lead to files a process has open rather than to names, and are
// written as they are.
bool Resolve(std::string& path, Target& target) {
  for (int hops = 0;; ++hops) {
    if (path.rfind("/proc/", 0) == 0) {
      target = Target::kDirect;
      return true;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      target = Target::kNew;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = S_ISREG(st.st_mode) ? Target::kRegular : Target::kDirect;
      return true;
    }
    if (hops == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), link, sizeof link);
    if (length < 0) return false;
    if (static_cast<size_t>(length) == sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string to = link[0] == '/' ? std::string() : Folder(path);
    to.append(link, static_cast<size_t>(length));
    path = std::move(to);
  }
}

// A name beside `target` that is likely free: the target's name hidden
// behind a dot, and six letters or digits that differ between processes
// and between tries.
std::string TemporaryName(const std::string& target) {
  static unsigned tries = 0;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t bits = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                  (++tries * 0x9E3779B97F4A7C15ULL);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[bits % 36]);
    bits /= 36;
  }
  const std::string folder = Folder(target);
  return folder + "." + target.substr(folder.size(), kMostNameInTemporary) + "." + suffix;
}

std::string Reason(int error_number) { return std::strerror(error_number); }

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::SyncEachFile(bool sync) { sync_each_file = sync; }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Abandon();
  target_ = path;
  Target target = Target::kNew;
  if (!Resolve(target_, target)) {
    error = Reason(errno);
    return false;
  }
  int fd = -1;
  if (target == Target::kDirect) {
    fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = Reason(errno);
      return false;
    }
  } else {
    struct stat st {};
    if (target == Target::kRegular &&
        (access(target_.c_str(), W_OK) != 0 || stat(target_.c_str(), &st) != 0)) {
      error = Reason(errno);
      return false;
    }
    for (int i = 0; i < kTemporaryTries && fd < 0; ++i) {
      temporary_ = TemporaryName(target_);
      fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      error = Reason(errno);
      temporary_.clear();
      return false;
    }
    // The file replaced keeps its permissions, as when it was written over.
    if (target == Target::kRegular) (void)fchmod(fd, st.st_mode & 07777);
  }
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    error = Reason(errno);
    close(fd);
    Abandon();
    return false;
  }
  return true;
}

bool OutputFile::Finish(std::string& error) {
  if (finished_) return true;
  if (!stream_) {
    error = Reason(EBADF);
    return false;
  }
  errno = 0;
  int failure = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) failure = errno != 0 ? errno : EIO;
  if (failure == 0 && sync_each_file && !temporary_.empty() && fsync(fileno(stream_)) != 0) failure = errno;
  if (std::fclose(stream_) != 0 && failure == 0) failure = errno;
  stream_ = nullptr;
  if (failure != 0) {
    error = Reason(failure);
    Abandon();
    return false;
  }
  finished_ = true;
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (!Finish(error)) return false;
  if (temporary_.empty()) return true;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = Reason(errno);
    Abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

bool OutputFile::CommitNew(const std::string& path, bool& taken, std::string& error) {
  taken = false;
  if (!Finish(error)) return false;
  // A device where a new file was to go: the name is someone else's.
  if (temporary_.empty()) {
    taken = true;
    return false;
  }
  int result = -1;
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
  result = renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno != EINVAL && errno != ENOSYS) {
    taken = errno == EEXIST;
    if (!taken) error = Reason(errno);
    return false;
  }
#endif
  // Where the folder's file system cannot rename that way, a second link
  // to the file is made under the new name, which fails as well when the
  // name is taken.
  if (result != 0) {
    if (link(temporary_.c_str(), path.c_str()) != 0) {
      taken = errno == EEXIST;
      if (!taken) error = Reason(errno);
      return false;
    }
    unlink(temporary_.c_str());
  }
  temporary_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  finished_ = false;
}
