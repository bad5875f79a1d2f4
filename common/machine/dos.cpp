// DOS files on the host's file system: create, open, read, write and
// close by handle, the current directory, and the buffered text files.
// Results are DOS error codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos_paths.h"
#include "pc.h"

using namespace pc::dos;

namespace {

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
  const int error = OpenFile(host, O_RDONLY, handle);
  if (error == 0) {
    pc::Machine& m = *pc::machine;
    char cwd[4096];
    m.reading_path = host[0] == '/' || !getcwd(cwd, sizeof cwd) ? host : std::string(cwd) + "/" + host;
    m.reading_handle = handle;
  }
  return error;
}

std::string HostFileBeingRead() {
  if (!pc::machine) return "";
  const pc::Machine& m = *pc::machine;
  return m.reading_handle >= 0 ? m.reading_path : std::string();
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
  if (handle == pc::machine->reading_handle) pc::machine->reading_handle = -1;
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
