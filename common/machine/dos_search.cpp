// DOS's directory search on the host: find-first gathers the names that
// match a spec in the host's byte order, find-next hands them over one at
// a time.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "dos_paths.h"
#include "dos_pattern.h"
#include "pc.h"

using namespace pc::dos;

namespace {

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
      if (MatchDosPattern(name, pattern)) rec.pending.push_back({std::string(name), e->d_type == DT_REG});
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
