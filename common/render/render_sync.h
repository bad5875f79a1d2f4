// The render's outputs reach the disk together at the end of a run, by one
// sync of their file system instead of one a file, and what a crash before
// that sync may have left unfinished is known to the next run.
//
// Before a run writes any output, a hidden journal in the output folder
// lists every output it may write, and is itself on the disk.  A crash
// leaves the journal there: each output it names may be truncated (its
// name renamed into place, its bytes lost), so a later run draws those
// pieces again whatever the outputs' times say.  Once a run's outputs have
// reached the disk, the journal keeps only the names it listed before the
// run that the run did not write again, and goes when none are left.
#pragma once

#include <set>
#include <string>
#include <vector>

// The journal's name in the output folder.
constexpr char kRenderJournal[] = ".ombrisk-render-journal";

// The outputs an earlier run may have left unfinished in `folder`: the
// names the journal holds, relative to the folder.
std::set<std::string> UnfinishedOutputs(const std::string& folder);

// Makes the journal of `folder` hold `names` (relative to the folder), or
// removes it when there are none, and waits until that is on the disk;
// false with `error` set when it cannot.
bool WriteRenderJournal(const std::string& folder, const std::set<std::string>& names, std::string& error);

// Brings everything written to the file systems of `folder` and of
// `outputs` onto the disk; false with `error` set when a sync fails.
bool SyncOutputs(const std::string& folder, const std::vector<std::string>& outputs, std::string& error);
