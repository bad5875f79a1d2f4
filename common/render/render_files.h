// What the render reads and writes beside the pieces' pictures: the
// settings a picture was made with, the thumbnails and the index page.
#pragma once

#include <string>
#include <vector>

// The PNG text chunk that names the settings a rendered picture was made
// with.
constexpr char kSettingsKeyword[] = "Render settings";

// The settings recorded in the picture at `path`, or "" when it has none
// (or is no PNG).
std::string PictureSettings(const std::string& path);

// A small picture of the top of the picture at `picture`, a quarter of its
// width, written to `thumbnail`; false with `error` set when it fails.
bool WriteThumbnail(const std::string& picture, const std::string& thumbnail, std::string& error);

// One line of the index: the names relative to the index's folder.
struct IndexEntry {
  std::string name;  // the piece's relative path
  std::string picture, video, thumbnail;
  std::string title, author, group, date;
  std::vector<std::string> comments;
  std::string failure;  // why it has no picture, or ""
};

// The index page of a render, `folder`/index.html, escaped for HTML and
// readable without scripts.
std::string IndexPage(const std::vector<IndexEntry>& entries);
bool WriteIndex(const std::string& folder, const std::vector<IndexEntry>& entries, std::string& error);
