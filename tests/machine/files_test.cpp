// DOS files on the host: creating, writing, reading, searching, and the
// DOS error codes of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine.h"
#include "testing.h"

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zovar-files-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Touch(const std::string& name, const std::string& content = "x") { std::ofstream(name) << content; }
  static std::string Slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path dir_, old_;
};

TEST_F(Files, CreateWriteReadAndReplace) {
  Touch("form.app", std::string(9000, 'z'));
  RunTestProgram({}, [] {
    int h;
    ASSERT_EQ(DosCreate("FORM.APP", h), 0) << "found without regard to case";
    ASSERT_EQ(DosWrite(h, "abc", 3), 0);
    ASSERT_EQ(DosClose(h), 0);
    ASSERT_EQ(DosOpenRead("form.app", h), 0);
    char buf[8];
    size_t got;
    ASSERT_EQ(DosRead(h, buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(buf, got), "abc");
    ASSERT_EQ(DosRead(h, buf, sizeof buf, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(DosClose(h), 0);
  });
  EXPECT_EQ(Slurp("form.app"), "abc");
}

TEST_F(Files, ErrorCodes) {
  Touch("locked.app");
  chmod("locked.app", 0444);
  fs::create_directory("sub");
  symlink("/dev/full", "full.app");
  RunTestProgram({}, [] {
    int h;
    EXPECT_EQ(DosCreate("locked.app", h), 5) << "no write bits: read-only, even for root";
    EXPECT_EQ(DosCreate("sub", h), 5) << "a directory";
    EXPECT_EQ(DosCreate("nodir\\x.app", h), 3);
    EXPECT_EQ(DosOpenRead("missing.zvr", h), 2);
    EXPECT_EQ(DosOpenRead("nodir/missing.zvr", h), 3);
    EXPECT_EQ(DosOpenRead("D:\\ART\\X.ZVR", h), 3) << "there is no drive D:";
    ASSERT_EQ(DosCreate("full.app", h), 0);
    EXPECT_EQ(DosWrite(h, "data", 4), 101) << "a full disk";
    DosClose(h);
    EXPECT_EQ(DosClose(-1), 6);
  });
  EXPECT_EQ(Slurp("locked.app"), "x");
}

TEST_F(Files, TextFileBuffersUpTo128Bytes) {
  RunTestProgram({}, [this] {
    TextFile f;
    ASSERT_EQ(TextRewrite(f, "out.txt"), 0);
    ASSERT_EQ(TextWriteLine(f, std::string(100, 'a')), 0);
    EXPECT_EQ(Slurp("out.txt").size(), 0u) << "102 bytes stay in the buffer";
    ASSERT_EQ(TextWrite(f, std::string(30, 'b')), 0);
    EXPECT_EQ(Slurp("out.txt").size(), 128u) << "the full buffer went out";
    ASSERT_EQ(TextClose(f), 0);
    EXPECT_EQ(Slurp("out.txt"), std::string(100, 'a') + "\r\n" + std::string(30, 'b'));
  });
  symlink("/dev/full", "full.txt");
  RunTestProgram({}, [] {
    TextFile f;
    ASSERT_EQ(TextRewrite(f, "FULL.TXT"), 0);
    EXPECT_EQ(TextWrite(f, std::string(127, 'c')), 0);
    EXPECT_EQ(TextWrite(f, "d"), 101) << "the error comes when the buffer is written out";
  });
}

TEST_F(Files, FindFirstMatchesAsDosDoes) {
  for (const char* name : {"art.zvr", "B.ZVR", "c.zvr.bak", "noext", "long-name-of-art.zvr", ".hidden.zvr"}) Touch(name);
  fs::create_directory("dir.zvr");
  fs::create_directory("Pics");
  Touch("Pics/Cat.Ans");
  auto find_all = [](const std::string& spec) {
    std::string names;
    RunTestProgram({}, [&] {
      SearchRecord rec;
      for (int e = DosFindFirst(spec, 0, rec); e == 0; e = DosFindNext(rec)) names += rec.name + " ";
    });
    return names;
  };
  EXPECT_EQ(find_all("*.ZVR"), "B.ZVR ART.ZVR LONG-NAME-OF-ART.ZVR ");
  EXPECT_EQ(find_all("?.zvr"), "B.ZVR ");
  EXPECT_EQ(find_all("*"), "NOEXT ") << "no dot in the pattern: names without an extension";
  EXPECT_EQ(find_all("*.*").find("DIR.ZVR"), std::string::npos) << "directories are not listed";
  EXPECT_EQ(find_all("PICS\\*.ANS"), "CAT.ANS ");
  EXPECT_EQ(find_all((dir_ / "pics" / "*.ans").string()), "CAT.ANS ") << "an absolute path, case-insensitively";
  EXPECT_EQ(find_all("C:" + (dir_ / "PICS/*.*").string()), "CAT.ANS ");
  EXPECT_EQ(find_all("D:\\*.*"), "");
  RunTestProgram({}, [] {
    SearchRecord rec;
    EXPECT_EQ(DosFindFirst("*.xyz", 0, rec), 18);
    ASSERT_EQ(DosFindFirst("long*.zvr", 0, rec), 0);
    EXPECT_EQ(rec.host_name, "long-name-of-art.zvr");
    EXPECT_EQ(DosChangeDirectory("PICS"), 0);
    EXPECT_EQ(DosChangeDirectory("D:\\PICS"), 3);
    EXPECT_EQ(DosChangeDirectory("nowhere"), 3);
  });
  EXPECT_EQ(fs::current_path().filename(), "Pics");
}

TEST_F(Files, OptionFilesStayWhereTheProgramStarted) {
  // The program changes directory; the files its host options and host
  // keys name are still taken from where it was started.
  fs::create_directory("sub");
  const std::string start = fs::current_path().string();
  RunTestProgram({"--audio-out=music.wav", "--dump=../state.json"}, [&] {
    ASSERT_EQ(DosChangeDirectory("SUB"), 0);
    EXPECT_EQ(AudioOutputPath(), start + "/music.wav");
    EXPECT_EQ(PathFromStartDirectory("shot.png"), start + "/shot.png");
    EXPECT_EQ(PathFromStartDirectory("/tmp/shot.png"), "/tmp/shot.png");
  });
  EXPECT_TRUE(fs::exists(fs::path(start).parent_path() / "state.json"));
  fs::remove(fs::path(start).parent_path() / "state.json");
}

}  // namespace
