// Finding the user's pictures folder as xdg-user-dir does.
#include "user_pictures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view kPicturesVariable = "XDG_PICTURES_DIR=";

// The length of a reference to $HOME (as $HOME or ${HOME}) at `at` in
// `text`, or 0 when none starts there.
size_t HomeReference(std::string_view text, size_t at) {
  const std::string_view rest = text.substr(at);
  if (rest.rfind("${HOME}", 0) == 0) return 7;
  if (rest.rfind("$HOME", 0) != 0) return 0;
  if (rest.size() > 5) {
    const char next = rest[5];
    const bool name_goes_on = next == '_' || (next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z') ||
                              (next >= 'a' && next <= 'z');
    if (name_goes_on) return 0;
  }
  return 5;
}

// The value of a shell assignment's right-hand side, up to the first
// unquoted blank: quotes taken off, backslashes undone, $HOME replaced by
// `home` outside single quotes.  False when a quote is left open.
bool ShellWord(std::string_view text, const std::string& home, std::string& value) {
  value.clear();
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == ';') break;
    if (c == '\'') {
      const size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      value.append(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"';) {
        const size_t home_length = HomeReference(text, i);
        if (home_length > 0) {
          value += home;
          i += home_length;
          continue;
        }
        // Within double quotes a backslash keeps only these as they are.
        if (text[i] == '\\' && i + 1 < text.size() &&
            std::string_view("$`\"\\").find(text[i + 1]) != std::string_view::npos) {
          ++i;
        }
        value += text[i++];
      }
      if (i >= text.size()) return false;
      ++i;
    } else if (c == '\\' && i + 1 < text.size()) {
      value += text[i + 1];
      i += 2;
    } else if (const size_t home_length = HomeReference(text, i); home_length > 0) {
      value += home;
      i += home_length;
    } else {
      value += c;
      ++i;
    }
  }
  return true;
}

}  // namespace

std::string PicturesFolderFrom(std::string_view dirs, const std::string& home, const std::string& fallback) {
  std::string folder = fallback;
  size_t start = 0;
  while (start < dirs.size()) {
    size_t end = dirs.find('\n', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string_view line = dirs.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.rfind(kPicturesVariable, 0) != 0) continue;
    std::string value;
    if (!ShellWord(line.substr(kPicturesVariable.size()), home, value)) continue;
    // An empty value counts as unset, and the shell then gives $HOME; a
    // relative one names no folder the file may give.
    folder = !value.empty() && value.front() == '/' ? value : home;
  }
  return folder;
}

std::string UserPicturesFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_folder = config && config[0] == '/' ? config : std::string(home) + "/.config";
  const char* named = std::getenv("XDG_PICTURES_DIR");
  std::string fallback = named && *named ? named : home;
  std::ifstream file(config_folder + "/user-dirs.dirs");
  if (!file) return fallback;
  std::ostringstream text;
  text << file.rdbuf();
  return PicturesFolderFrom(text.str(), home, fallback);
}
