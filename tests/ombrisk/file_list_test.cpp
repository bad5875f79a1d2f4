// ombrisk's file list: built from the names the directory search hands
// over, in the order the browser shows them.  Each folder's list is checked
// against the list's rule applied one entry at a time (each name, in the
// order the search hands names over, goes before the first listed name that
// does not come before it), so that equal names stand exactly where that
// rule puts them: the latest arrival first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "machine.h"
#include "ombrisk.h"
#include "testing.h"

using namespace ombrisk;
namespace fs = std::filesystem;

namespace {

struct Listed {
  std::string name;
  std::string host_name;
};

class FileListOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zovar-list-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // The list that build_file_list makes of the current folder for the
  // spec, as (name, host name) pairs from head to tail; its links back
  // and its tail are checked on the way.
  static std::vector<Listed> build(const char* spec) {
    std::vector<Listed> listed;
    RunTestProgram({}, [&] {
      ASSERT_TRUE(set_file_spec(spec));
      change_to_spec_directory();
      build_file_list();
      const FileEntry* previous = nullptr;
      for (const FileEntry* e = file_list.head; e; e = e->next) {
        EXPECT_EQ(e->prev, previous);
        listed.push_back({e->name, e->host_name});
        previous = e;
      }
      EXPECT_EQ(file_list.tail, previous);
      release_file_list();
    });
    return listed;
  }

  // The same entries placed one by one as the list's rule places them, in
  // the order the search hands them over (the byte order of host names).
  static std::vector<Listed> placed_one_by_one(std::vector<Listed> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.host_name < b.host_name; });
    std::vector<Listed> list;
    for (const Listed& e : entries) {
      const auto at = std::find_if(list.begin(), list.end(), [&](const Listed& a) {
        return compare_names(a.name.c_str(), e.name.c_str()) >= 0;
      });
      list.insert(at, e);
    }
    return list;
  }

  static std::vector<std::string> host_names(const std::vector<Listed>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const Listed& e : list) names.push_back(e.host_name);
    return names;
  }

  fs::path dir_, old_;
};

std::string random_name(std::mt19937& random, const std::string& alphabet, size_t longest) {
  std::uniform_int_distribution<size_t> length(1, longest), pick(0, alphabet.size() - 1);
  std::string name;
  for (size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
  return name;
}

TEST_F(FileListOrder, EqualNamesStandLatestArrivalFirst) {
  std::string latin1_lower;
  for (int c = 0xE0; c <= 0xFF; ++c) latin1_lower += static_cast<char>(c);
  std::string utf8;
  for (const char* s : {"\xc3\xa9", "\xc3\x89", "\xe2\x80\x94", "\xc2\xb0"}) utf8 += s;
  struct Case {
    const char* what;
    std::vector<std::string> names;  // made as they are
    std::string alphabet;            // and this many random names of it
    size_t random_names;
  } cases[] = {
      // Names that list alike: case, the 12-character cut of long names,
      // control characters shown as "?".
      {"ASCII names with ties",
       {"a.zvr", "A.ZVR", "A.zvr", "a.ZVR", "long-name-one.zvr", "long-name-two.zvr", "LONG-NAME-ONE",
        "x\x01.zvr", "x\x02.zvr", "x?.zvr", "X?.ZVR", "_", "~", "0"},
       "aAbB1_-~.",
       3000},
      // Bytes that still fit in half the circle of signed differences.
      {"Latin-1 letters with ASCII",
       {"\xe9t.zvr", "\xe9T.ZVR", "1st.zvr", "_x.zvr"},
       "aAzZ09_." + latin1_lower,
       3000},
      // Bytes all round the circle: no order to sort by.
      {"UTF-8 names with ASCII punctuation",
       {"caf\xc3\xa9.zvr", "CAF\xc3\xa9.ZVR", "cafe.zvr", "caf"},
       "aA.-" + utf8,
       1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::current_path(old_);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::current_path(dir_);
    std::mt19937 random(12345);
    std::vector<std::string> names = c.names;
    for (size_t i = 0; i < c.random_names; ++i) names.push_back(random_name(random, c.alphabet, 14));
    for (const std::string& name : names) {
      if (name[0] != '.') std::ofstream(name) << name;
    }
    const std::vector<Listed> built = build("*.*");
    ASSERT_GT(built.size(), c.random_names / 2);
    EXPECT_EQ(host_names(built), host_names(placed_one_by_one(built)));
  }
}

TEST_F(FileListOrder, EmptyFolderGivesAnEmptyList) { EXPECT_TRUE(build("*.ZVR").empty()); }

}  // namespace
