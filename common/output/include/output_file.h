// A file a run leaves behind (a snapshot, a dump, the music, a
// screenshot), written whole or not at all.
//
// The file is written under a temporary name beside its target, created
// afresh for this run with the mode the user's umask gives a new file, and
// renamed onto the target only when all of it has been written and has
// reached the disk.  A full disk or a file-size limit midway then leaves
// whatever had the target's name as it was, and the temporary file goes.
//
// A target that is a symbolic link keeps its link: the file the link leads
// to is the one replaced, beside itself.  A target that is no regular file
// (a device such as /dev/null or /dev/stdout, a FIFO) cannot be replaced
// and is written directly; it is never removed.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file begun and never put in place is closed and its temporary
  // removed.
  ~OutputFile();

  // Begins the file that is to take the name `path`; false with `error`
  // set (the system's reason, such as "Permission denied") when it cannot
  // be begun.  An existing file that the user may not write is refused,
  // as writing it directly would be.
  bool Open(const std::string& path, std::string& error);
  // Where to write, from Open until the file is put in place.
  std::FILE* Stream() const { return stream_; }
  // Puts the written file in place of the target.  False with `error` set
  // when any of it failed to reach the disk: the target is then as it was.
  bool Commit(std::string& error);
  // Puts the written file under `path`, a name in the folder of the one it
  // was opened for, only while nothing has that name.  False with `taken`
  // set when something has (the file stays, ready for another name), or
  // with `error` set when the file failed.
  bool CommitNew(const std::string& path, bool& taken, std::string& error);

  // Whether each file of this process (and of the children it forks
  // afterwards) is on the disk before it takes its name, as by default.
  // A process that syncs its outputs' file system once at the end, and
  // can tell after a crash which outputs may be unfinished, turns it off.
  static void SyncEachFile(bool sync);

 private:
  // Flushes, syncs and closes the stream, once.
  bool Finish(std::string& error);
  void Abandon();

  std::FILE* stream_ = nullptr;
  std::string target_;     // the regular file to replace
  std::string temporary_;  // empty when the target is written directly
  bool finished_ = false;
};
