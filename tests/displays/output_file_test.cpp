// The one way the outputs are written: what a file that is never
// committed, or committed under a name taken meanwhile, leaves behind.
#include "output_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh directory of its own under /tmp and removes it with its contents
// afterwards. The tests put files there through Write, run an OutputFile against them, then
// compare contents through Read and the whole directory through Names, so that a leftover
// temporary shows up as an extra name.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zovar-output-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern must be a writable array; dir_ keeps its
    // own copy of the result.
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  std::string dir_;
};

TEST_F(OutputFileTest, AFileNeverCommittedLeavesTheOldOneAndNoTemporary) {
  Write("keep.png", "earlier");
  {
    // Lives in an inner block so that its destructor has run before the directory is looked at.
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Path("keep.png"), error)) << error;
    std::fputs("half a picture", file.Stream());
  }
  EXPECT_EQ(Read("keep.png"), "earlier");
  EXPECT_EQ(Names(), std::set<std::string>{"keep.png"});
}

TEST_F(OutputFileTest, CommitNewLeavesANameTakenMeanwhileAndTakesTheNext) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("shot-001.png"), error)) << error;
  std::fputs("picture", file.Stream());
  // The name is free at Open and taken only now, so the refusal has to come from CommitNew.
  Write("shot-001.png", "someone else's");
  bool taken = false;
  EXPECT_FALSE(file.CommitNew(Path("shot-001.png"), taken, error));
  EXPECT_TRUE(taken);
  // The refused commit must leave the written data intact, since the same object is committed
  // again under another name.
  ASSERT_TRUE(file.CommitNew(Path("shot-002.png"), taken, error)) << error;
  EXPECT_EQ(Read("shot-001.png"), "someone else's");
  EXPECT_EQ(Read("shot-002.png"), "picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"shot-001.png", "shot-002.png"}));
}

TEST_F(OutputFileTest, WhatCannotBeBegunSaysWhy) {
  fs::create_directory(Path("folder"));
  // The link's relative target is itself, so resolving it never reaches a file.
  fs::create_symlink("loop", Path("loop"));
  for (const std::string name : {"missing/x.png", "folder", "loop"}) {
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.Open(Path(name), error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  // A failed Open must not leave a temporary behind either.
  EXPECT_EQ(Names(), (std::set<std::string>{"folder", "loop"}));
}

}  // namespace
