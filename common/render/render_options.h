// The render's command line: the settings every piece is drawn with, and
// what they mean for each child ombrisk (its keys, the settings recorded
// in its picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rows kept when the user gives no --scrollback: as many as the piece
// can scroll (a row takes at least one byte), up to a bound that keeps a
// child under about 100 MB resident (160 bytes a row).
constexpr int64_t kMostAutomaticRows = 400000;

struct RenderOptions {
  std::string folder;
  int resolution = 0;  // an index of 80x25, 80x50, 320x200
  int speed = 0;       // an index of presto ... grave
  std::string video;   // "", "mp4", "webm", "gif"
  std::string record_size;
  int64_t scrollback = -1;  // -1: as the piece needs
  bool index = false;
  bool force = false;
  bool quiet = false;
  int jobs = 0;
  std::vector<std::string> inputs;
};

// The cores this process may run on.
int CoresAvailable();

// Reads the render's command line; false with `error` set when it is bad.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error);

// What the pictures are made with, recorded in each picture so that a
// later run knows whether it may keep it.
std::string SettingsText(const RenderOptions& o);

// The key script that chooses the settings in the browser and opens the
// one file it lists.
std::string KeyScript(const RenderOptions& o);
