// DOS files on the host: creating, writing, reading, searching, and the
// DOS error codes of failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
  static void Touch(const std::string& name, const std::string& content = "x") {
    std::ofstream(name) << content;
  }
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
  fs::create_symlink("/dev/full", "full.app");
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

// Where a name is missing, DOS says which: 3 when a directory on the way
// is not there, 2 when only the file is.  A symbolic link counts by where
// it leads.
TEST_F(Files, MissingNamesGiveFileOrPathNotFound) {
  fs::create_directory("sub");
  fs::create_symlink("nodir/ansi.app", "ansi.app");
  fs::create_symlink("sub/missing.zvr", "gone.zvr");
  fs::create_symlink("nodir/art.zvr", "art.zvr");
  fs::create_symlink("sub/../nodir/deep.zvr", "sub/deep.zvr");
  struct Case {
    const char* name;
    bool create;
    int code;
  } cases[] = {
      {"nodir\\x.app", true, 3},   {"ansi.app", true, 3},  // a link into a missing directory
      {"sub\\deep.zvr", true, 3},  {"sub\\new.app", true, 0},
      {"missing.zvr", false, 2},   {"nodir\\missing.zvr", false, 3},
      {"gone.zvr", false, 2},  // a link to a missing file in a directory that is there
      {"art.zvr", false, 3},       {"ansi.app", false, 3},
      {"sub\\deep.zvr", false, 3},
  };
  RunTestProgram({}, [&] {
    for (const Case& c : cases) {
      int h = -1;
      EXPECT_EQ(c.create ? DosCreate(c.name, h) : DosOpenRead(c.name, h), c.code)
          << c.name << (c.create ? " created" : " read");
      if (h >= 0) DosClose(h);
    }
  });
  EXPECT_FALSE(fs::exists("nodir"));
}

// A program reads and writes regular files and character devices; a FIFO,
// a socket or a directory where a file is expected is refused at once with
// access denied, without waiting for a partner at the FIFO's other end.
TEST_F(Files, OnlyFilesAndCharacterDevicesOpen) {
  ASSERT_EQ(mkfifo("fifo.app", 0644), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", "sock.app");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  listen(listener, 1);
  fs::create_directory("dir.app");
  Touch("plain.app");
  fs::create_symlink("/dev/null", "null.app");
  fs::create_symlink("/dev/full", "full.app");
  fs::create_symlink("fifo.app", "tofifo.app");
  struct Case {
    const char* name;
    int create_code;
    int read_code;
  } cases[] = {
      {"fifo.app", 5, 5},  {"tofifo.app", 5, 5}, {"sock.app", 5, 5}, {"dir.app", 5, 5},
      {"plain.app", 0, 0}, {"null.app", 0, 0},   {"full.app", 0, 0},
  };
  RunTestProgram({}, [&] {
    for (const Case& c : cases) {
      int h = -1;
      EXPECT_EQ(DosCreate(c.name, h), c.create_code) << c.name << " created";
      if (h >= 0) {
        // An opened device writes as a file does: no short write to
        // /dev/null, the full disk of /dev/full.
        EXPECT_EQ(DosWrite(h, "data", 4), std::string(c.name) == "full.app" ? 101 : 0) << c.name;
        DosClose(h);
      }
      h = -1;
      EXPECT_EQ(DosOpenRead(c.name, h), c.read_code) << c.name << " read";
      if (h >= 0) DosClose(h);
    }
    // The same refusal holds while a reader waits at the FIFO's other end.
    const int reader = open("fifo.app", O_RDONLY | O_NONBLOCK);
    int h = -1;
    EXPECT_EQ(DosCreate("fifo.app", h), 5);
    close(reader);
  });
  close(listener);
}

// DOS standard output shows on the console and reaches the host's standard
// output once the program has ended.
TEST_F(Files, StandardOutputIsRepeatedOnTheHostAtTheEnd) {
  testing::internal::CaptureStdout();
  const int code = RunTestProgram({}, [] {
    DosWriteStandardOutput("Not enough memory.  Terminating.\r\n");
    EndProgram(2);
  });
  const std::string host = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(host, "Not enough memory.  Terminating.\n");
  const std::string row(reinterpret_cast<const char*>(TextMemory()) + 160, 64);
  std::string shown;
  for (size_t i = 0; i < row.size(); i += 2) shown += row[i];
  EXPECT_EQ(shown, "Not enough memory.  Terminating.");
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(Files, TextFileBuffersUpTo128Bytes) {
  RunTestProgram({}, [] {
    TextFile f;
    ASSERT_EQ(TextRewrite(f, "out.txt"), 0);
    ASSERT_EQ(TextWriteLine(f, std::string(100, 'a')), 0);
    EXPECT_EQ(Slurp("out.txt").size(), 0u) << "102 bytes stay in the buffer";
    ASSERT_EQ(TextWrite(f, std::string(30, 'b')), 0);
    EXPECT_EQ(Slurp("out.txt").size(), 128u) << "the full buffer went out";
    ASSERT_EQ(TextClose(f), 0);
    EXPECT_EQ(Slurp("out.txt"), std::string(100, 'a') + "\r\n" + std::string(30, 'b'));
  });
  fs::create_symlink("/dev/full", "full.txt");
  RunTestProgram({}, [] {
    TextFile f;
    ASSERT_EQ(TextRewrite(f, "FULL.TXT"), 0);
    EXPECT_EQ(TextWrite(f, std::string(127, 'c')), 0);
    EXPECT_EQ(TextWrite(f, "d"), 101) << "the error comes when the buffer is written out";
  });
}

TEST_F(Files, FindFirstMatchesAsDosDoes) {
  for (const char* name : {"art.zvr", "B.ZVR", "c.zvr.bak", "noext", "long-name-of-art.zvr", ".hidden.zvr"})
    Touch(name);
  // No DOS name holds a backslash: such a name would be read as a path.
  for (const char* name : {"A\\..\\..\\x.zvr", "back\\slash.zvr", "end\\"}) Touch(name);
  ASSERT_EQ(mkfifo("pipe.zvr", 0644), 0);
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
  EXPECT_EQ(find_all("*.*"), "B.ZVR ART.ZVR C.ZVR.BAK LONG-NAME-OF-ART.ZVR NOEXT ")
      << "nor FIFOs nor backslashes";
  EXPECT_EQ(find_all("PICS\\*.ANS"), "CAT.ANS ");
  EXPECT_EQ(find_all((dir_ / "pics" / "*.ans").string()), "CAT.ANS ")
      << "an absolute path, case-insensitively";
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
    // A moment of silence, written to --audio-out as the music stops.
    StartSound(10000,
               [](int16_t* samples, size_t count) { std::fill(samples, samples + count, int16_t{0}); });
    Pause(10);
    StopSound();
  });
  EXPECT_TRUE(fs::exists(fs::path(start) / "music.wav"));
  EXPECT_FALSE(fs::exists(fs::path(start) / "sub" / "music.wav"));
  EXPECT_TRUE(fs::exists(fs::path(start).parent_path() / "state.json"));
  fs::remove(fs::path(start).parent_path() / "state.json");
}

}  // namespace
