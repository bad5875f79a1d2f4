// DOS names on the host's file system, shared by the machine's file
// services (dos.cpp) and its directory search (dos_search.cpp): the error
// codes, a DOS path turned into the host's, DOS's name patterns.  Private
// to the machine, as pc.h is.
#pragma once

#include <string>
#include <string_view>

namespace pc::dos {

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

// The DOS error code for a host error number, by what was being done.
int DosError(int host_errno, Access access);

// A name in upper case, as DOS lists it.
std::string Upper(std::string_view s);

// Turns a DOS path into the host path it names: the host's root is drive
// C:, both "\" and "/" separate directories, and each part is found
// without regard to case.  False for another drive, which this machine
// does not have.
bool HostPath(std::string_view dos, std::string& host);

// True for a regular file with none of its write bits set.
bool ReadOnlyFile(const std::string& path);

// The code for a name that is not there: 3 when a directory on its way is
// missing, else 2.
int NotFoundCode(std::string host);

}  // namespace pc::dos
