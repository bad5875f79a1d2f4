// The output names of a render, and the DOS patterns its inputs may be.
#include "render_names.h"

#include <cctype>
#include <vector>

namespace {

// The components of an absolute path, "." dropped and ".." taking the one
// before it (nothing above the root).
std::vector<std::string_view> Components(std::string_view path, std::vector<std::string_view> into) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!into.empty()) into.pop_back();
    } else if (!part.empty() && part != ".") {
      into.push_back(part);
    }
    start = end + 1;
  }
  return into;
}

// One part of a name (before or after the dot) against a part of the
// pattern, as DOS matches it: "?" takes any one character or none at the
// end, "*" the rest of the part.
bool MatchPart(std::string_view name, std::string_view pattern) {
  size_t i = 0;
  for (const char pc : pattern) {
    if (pc == '*') return true;
    if (pc == '?') {
      if (i < name.size()) ++i;
      continue;
    }
    if (i >= name.size() ||
        std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(pc))) {
      return false;
    }
    ++i;
  }
  return i == name.size();
}

}  // namespace

std::string RenderRelativeName(std::string_view input, std::string_view cwd) {
  std::vector<std::string_view> parts;
  if (input.empty() || input[0] != '/') parts = Components(cwd, {});
  const std::vector<std::string_view> base = Components(cwd, {});
  parts = Components(input, parts);
  size_t common = 0;
  while (common < base.size() && common < parts.size() && base[common] == parts[common]) ++common;
  if (common == base.size() && parts.size() == base.size()) return "";
  std::string name;
  size_t first = 0;
  if (common == base.size() && parts.size() > base.size()) {
    first = base.size();
  } else {
    name = "_root";
  }
  for (size_t i = first; i < parts.size(); ++i) {
    if (!name.empty()) name += '/';
    name += parts[i];
  }
  if (parts.size() <= first) return "";
  return name;
}

bool MatchDosPattern(std::string_view name, std::string_view pattern) {
  const size_t nd = name.rfind('.');
  const size_t pd = pattern.rfind('.');
  const std::string_view name_base = nd == std::string_view::npos ? name : name.substr(0, nd);
  const std::string_view name_ext = nd == std::string_view::npos ? std::string_view() : name.substr(nd + 1);
  const std::string_view pat_base = pd == std::string_view::npos ? pattern : pattern.substr(0, pd);
  const std::string_view pat_ext = pd == std::string_view::npos ? std::string_view() : pattern.substr(pd + 1);
  return MatchPart(name_base, pat_base) && MatchPart(name_ext, pat_ext);
}
