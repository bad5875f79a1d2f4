// Reading the pictures folder from user-dirs.dirs as xdg-user-dir does.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "user_pictures.h"

namespace {

// Checks how the pictures folder is chosen, first from text alone and then through real files. The
// first test hands file text, a home folder and a fallback straight to PicturesFolderFrom, so it
// needs neither disk nor environment. The second writes two user-dirs.dirs files under a scratch
// folder and calls UserPicturesFolder, which takes no arguments and is steered through HOME,
// XDG_CONFIG_HOME and XDG_PICTURES_DIR. Environment sets those three for one case, and its
// destructor puts them back before the next.
TEST(UserPicturesTest, TheFilesAssignmentWithHomeSubstituted) {
  const std::string home = "/home/ada";
  // Lies outside the home folder so that the result tells two outcomes apart: an assignment with
  // an unusable value gives /home/ada, no assignment at all gives this.
  const std::string fallback = "/from/environment";
  const struct {
    const char* dirs;
    const char* folder;
  } cases[] = {
      // As xdg-user-dirs-update writes it.
      {"# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
       "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
       "/home/ada/Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/ada/Bilder"},  // no newline at the end
      {"XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
      {"XDG_PICTURES_DIR=/srv/photos\n", "/srv/photos"},
      {"  XDG_PICTURES_DIR=\"${HOME}/Images\"  # the user's own\n", "/home/ada/Images"},
      {"XDG_PICTURES_DIR=\"$HOME/My Pictures\"\n", "/home/ada/My Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/\\\"quoted\\\" \\$HOME\"\n", "/home/ada/\"quoted\" $HOME"},
      {"XDG_PICTURES_DIR='$HOME/literal'\n", "/home/ada"},  // no $HOME within single quotes
      {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", "/home/ada"},  // another variable: relative here
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", "/second"},  // the last counts
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ada"},  // the home folder: pictures turned off
      {"XDG_PICTURES_DIR=\"\"\n", "/home/ada"},       // empty: unset, and the shell gives $HOME
      {"XDG_PICTURES_DIR=\"Pictures\"\n", "/home/ada"},
      {"XDG_PICTURES_DIR=\"$HOME/open\n", fallback.c_str()},  // a quote left open: no assignment
      {"# XDG_PICTURES_DIR=\"/commented\"\n", fallback.c_str()},
      {"XDG_PICTURES_DIRS=\"/other\"\nMY_XDG_PICTURES_DIR=\"/other\"\n", fallback.c_str()},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", fallback.c_str()},
      {"", fallback.c_str()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PicturesFolderFrom(c.dirs, home, fallback), c.folder) << c.dirs;
  }
}

// The environment around one call of UserPicturesFolder, put back after.
class Environment {
 public:
  // A null value removes the variable, while "" leaves it set but empty; the cases below need
  // both.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string before the change, because setenv or unsetenv may
    // invalidate the pointer getenv returned.
    saved_.push_back({name, old ? old : "", old != nullptr});
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    // Undone newest first, so a name set twice ends at its oldest value: from a, setting b then c
    // saves a and b, and restores b, then a.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->set) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }

 private:
  struct Saved {
    std::string name, value;
    // Tells a variable that was unset from one that was empty, since value is "" for both.
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST(UserPicturesTest, TheFileIsFoundFromHomeOrXdgConfigHome) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("user_pictures_test." + std::to_string(getpid()));
  std::filesystem::create_directories(root / "home" / ".config");
  std::filesystem::create_directories(root / "config");
  // The unnamed stream closes at the end of the statement, so the text is on disk before anything
  // reads it. The two files name different folders, which shows which one was read.
  std::ofstream(root / "home" / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
  std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n";
  // These strings must outlive the table, which keeps only their c_str() pointers.
  const std::string home = (root / "home").string();
  const std::string config = (root / "config").string();
  // Never created, so no user-dirs.dirs can be found there.
  const std::string empty_config = (root / "nothing").string();
  const struct {
    const char *home, *config_home, *pictures_dir;
    // Owns its text, because the expected paths are built from temporaries that a pointer would
    // outlive.
    std::string folder;
  } cases[] = {
      {home.c_str(), nullptr, nullptr, home + "/Pictures"},
      {home.c_str(), "", nullptr, home + "/Pictures"},               // empty: ~/.config
      {home.c_str(), "relative", nullptr, home + "/Pictures"},       // relative: ~/.config
      {home.c_str(), config.c_str(), nullptr, home + "/Elsewhere"},  // $HOME still the home
      {home.c_str(), config.c_str(), "/env", home + "/Elsewhere"},   // the file over the environment
      {home.c_str(), empty_config.c_str(), nullptr, home},           // no file: the home folder
      {home.c_str(), empty_config.c_str(), "/env", "/env"},          // or the environment's
      {nullptr, nullptr, nullptr, ""},
      {"", nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    Environment environment;
    environment.Set("HOME", c.home);
    environment.Set("XDG_CONFIG_HOME", c.config_home);
    environment.Set("XDG_PICTURES_DIR", c.pictures_dir);
    EXPECT_EQ(UserPicturesFolder(), c.folder)
        << (c.home ? c.home : "(no HOME)") << " " << (c.config_home ? c.config_home : "(no XDG_CONFIG_HOME)");
  }
  std::filesystem::remove_all(root);
}

}  // namespace
