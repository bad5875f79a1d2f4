// The output names of a render.
#include "render_names.h"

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

}  // namespace

std::string RenderRelativeName(std::string_view input, std::string_view cwd) {
  std::vector<std::string_view> parts;
  // A relative input starts from the components of `cwd`, so its ".." can climb out of it:
  // "../c/d" in "/a/b" gives a, c, d.
  if (input.empty() || input[0] != '/') parts = Components(cwd, {});
  const std::vector<std::string_view> base = Components(cwd, {});
  parts = Components(input, parts);
  size_t common = 0;
  while (common < base.size() && common < parts.size() && base[common] == parts[common]) ++common;
  if (common == base.size() && parts.size() == base.size()) return "";
  std::string name;
  size_t first = 0;
  // The input lies below `cwd` only when the whole of `base` matched. Comparing components rather
  // than characters keeps "/a/bc" from passing as below "/a/b"; it becomes "_root/a/bc".
  if (common == base.size() && parts.size() > base.size()) {
    first = base.size();
  } else {
    name = "_root";
  }
  for (size_t i = first; i < parts.size(); ++i) {
    if (!name.empty()) name += '/';
    name += parts[i];
  }
  // An input that resolves to the root, such as "..", in "/a", leaves "_root" alone, which names
  // no file.
  if (parts.size() <= first) return "";
  return name;
}
