// ombrisk's file list: built from the names the directory search hands
// over, in the order the browser shows them.  Each folder's list is checked
// against the list's rule applied one entry at a time (each name, in the
// order the search hands names over, goes before the first listed name that
// does not come before it), so that equal names stand exactly where that
// rule puts them: the latest arrival first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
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
  // the order the search hands them over (the byte order of host names):
  // each before the first listed name that does not come before it, by
  // the signed difference of the first bytes that differ.
  static std::vector<Listed> placed_one_by_one(std::vector<Listed> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.host_name < b.host_name; });
    const auto stops = [](const std::string& listed, const std::string& name) {
      for (size_t i = 0;; ++i) {
        const int a = i < listed.size() ? static_cast<uint8_t>(listed[i]) : 0;
        const int b = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        if (a != b) return static_cast<int8_t>(a - b) > 0;
        if (a == 0) return true;
      }
    };
    std::vector<Listed> list;
    for (const Listed& e : entries) {
      const auto at =
          std::find_if(list.begin(), list.end(), [&](const Listed& a) { return stops(a.name, e.name); });
      list.insert(at, e);
    }
    return list;
  }

  // Makes a folder of the names (those the search would not list left
  // out) and checks that every one is listed, in the order of the rule;
  // gives the list.
  std::vector<Listed> check_folder(const std::vector<std::string>& names) {
    fs::current_path(old_);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::current_path(dir_);
    std::set<std::string> made;
    for (const std::string& name : names) {
      if (name.empty() || name[0] == '.' || name.find_first_of("/\\") != std::string::npos) continue;
      if (made.insert(name).second) std::ofstream(name) << name;
    }
    std::vector<Listed> built = build("*.*");
    EXPECT_EQ(built.size(), made.size());
    EXPECT_EQ(host_names(built), host_names(placed_one_by_one(built)));
    return built;
  }

  // Whether the listed names compare in no order: some three of their
  // bytes (the terminating zero among them) each come before the next
  // round the circle of signed differences, or two stand 128 apart and
  // each comes before the other.
  static bool in_no_order(const std::vector<Listed>& list) {
    std::set<uint8_t> used = {0};
    for (const Listed& e : list) used.insert(e.name.begin(), e.name.end());
    const auto before = [](int a, int b) { return static_cast<int8_t>(a - b) < 0; };
    for (const int a : used) {
      for (const int b : used) {
        if (!before(a, b)) continue;
        if (before(b, a)) return true;
        for (const int c : used) {
          if (before(b, c) && before(c, a)) return true;
        }
      }
    }
    return false;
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

std::string bytes_from(int low, int high) {
  std::string bytes;
  for (int c = low; c <= high; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// Every name of 1 to `longest` bytes of the alphabet.
std::vector<std::string> every_name(const std::string& alphabet, size_t longest) {
  std::vector<std::string> names = {""}, all;
  for (size_t length = 1; length <= longest; ++length) {
    std::vector<std::string> longer;
    for (const std::string& name : names) {
      for (const char c : alphabet) longer.push_back(name + c);
    }
    all.insert(all.end(), longer.begin(), longer.end());
    names = longer;
  }
  return all;
}

TEST_F(FileListOrder, EqualNamesStandLatestArrivalFirst) {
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
       "aAzZ09_." + bytes_from(0xE0, 0xFF),
       3000},
      // Bytes all round the circle: no order to sort by.
      {"UTF-8 names with ASCII punctuation",
       {"caf\xc3\xa9.zvr", "CAF\xc3\xa9.ZVR", "cafe.zvr", "caf"},
       "aA.-" + utf8,
       1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(12345);
    std::vector<std::string> names = c.names;
    for (size_t i = 0; i < c.random_names; ++i) names.push_back(random_name(random, c.alphabet, 14));
    check_folder(names);
  }
}

// Folders whose names' bytes lie all round the circle, so that their
// comparison is no order, each listed as the rule places them one by one.
TEST_F(FileListOrder, NamesOfAnyBytesListAsPlacedOneByOne) {
  std::mt19937 random(2027);
  const auto random_names = [&](const std::string& alphabet, size_t count, size_t longest) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(random_name(random, alphabet, longest));
    return names;
  };
  // Every byte a host name can hold but the path separators.
  const std::string any_byte = bytes_from(1, '.' - 1) + bytes_from('.', '/' - 1) + bytes_from('/' + 1, 255);
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  std::vector<Case> cases;
  // "!" < "K" < 0xB5 < "!" round the circle, and "!" and 0xA1, 128 apart,
  // each before the other: every name of up to five of them.
  cases.push_back({"bytes in a circle", every_name("!K\xb5\xa1", 5)});
  {
    // The same names in upper, lower and mixed case, which the search
    // hands over far apart and which list as one name.
    std::vector<std::string> names;
    for (const std::string& base : random_names("abcxyz-_~1\xe9", 800, 8)) {
      std::string upper = base, mixed = base;
      for (size_t i = 0; i < base.size(); ++i) {
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
        if (i % 2 == 0) mixed[i] = upper[i];
      }
      names.insert(names.end(), {base, upper, mixed});
    }
    cases.push_back({"case twins", names});
  }
  cases.push_back({"high bytes", random_names(bytes_from(0x80, 0xFF) + "Z.", 3000, 12)});
  {
    // Long names cut to the same 12 characters, control characters that
    // show as "?", and one name made many times over in both cases.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
      names.push_back("caf\xc3\xa9-long-" + std::to_string(i));
      names.push_back("\x01\xff\x02" + std::string(1, static_cast<char>('a' + i % 26)));
      names.push_back(i % 2 ? "SAME.ZVR" : "same.zvr");
    }
    names.insert(names.end(), {"Same.zvr", "sAME.ZVR", "?\xff?A", "?\xff?"});
    cases.push_back({"equal names", names});
  }
  {
    // "B" arrives first, then thousands of names that each stand right
    // after the one before and before "B": all in the same place.
    std::vector<std::string> names = {"B.ZVR", "caf\xc3\xa9.zvr"};
    for (int i = 0; i < 5000; ++i) names.push_back("a" + std::to_string(100000 + i) + ".zvr");
    cases.push_back({"thousands in one place", names});
  }
  {
    // Each name a byte of 128 or more past the one before, so that each
    // arrives before every name listed so far.
    std::vector<std::string> names;
    for (const std::string& tail : every_name("\x80\xc0", 11)) names.push_back("!" + tail);
    names.push_back("!");
    cases.push_back({"each one first", names});
  }
  cases.push_back({"random bytes", random_names(any_byte, 3000, 14)});
  cases.push_back(
      {"punctuation and high bytes", random_names(bytes_from('!', '-') + bytes_from(0xA0, 0xBF), 3000, 6)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(in_no_order(check_folder(c.names)));
  }
  // Many small folders, each of a few bytes drawn at random (with one
  // below 128 and one above, so that the bytes may span the circle), which
  // makes long shared beginnings and many equal names.
  std::uniform_int_distribution<int> low(1, 127), high(128, 255), extra(1, 255), count(2, 6), names(20, 400);
  for (int folder = 0; folder < 40; ++folder) {
    std::string alphabet = {static_cast<char>(low(random)), static_cast<char>(high(random))};
    for (int n = count(random); n > 2; --n) alphabet += static_cast<char>(extra(random));
    std::string shown;
    for (const char c : alphabet) shown += std::to_string(static_cast<uint8_t>(c)) + " ";
    SCOPED_TRACE("alphabet " + shown);
    check_folder(random_names(alphabet, static_cast<size_t>(names(random)), 8));
  }
}

TEST_F(FileListOrder, EmptyFolderGivesAnEmptyList) { EXPECT_TRUE(build("*.ZVR").empty()); }

}  // namespace
