/*
 * Turns the inputs of a render into pieces and decides which of them must be drawn. A Gatherer
 * takes the inputs one by one as files, folders or patterns and sends the regular files it finds
 * through one method that drops repeats. PlanOutputs then sorts that list, derives the output
 * paths, fails pieces whose outputs clash and compares the others with the disk. A bad input
 * becomes a failed piece in the list and stops nothing, so later steps must check for failure
 * before they use a name.
 */
#include "render_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "host.h"
#include "render_files.h"
#include "render_names.h"
#include "render_sync.h"

namespace {

namespace fs = std::filesystem;

// True when `output` is a regular file changed after `input`.
bool NewerThan(const std::string& output, const struct stat& input) {
  struct stat st;
  if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Equal times count as not newer, so an output stamped at the same instant as its input is drawn
  // again.
  if (st.st_mtim.tv_sec != input.st_mtim.tv_sec) return st.st_mtim.tv_sec > input.st_mtim.tv_sec;
  return st.st_mtim.tv_nsec > input.st_mtim.tv_nsec;
}

// Gathers the pieces of the inputs, one at a time.
class Gatherer {
 public:
  Gatherer(const RenderOptions& o, std::string cwd) : cwd_(std::move(cwd)) {
    struct stat st;
    // When this fails the inode stays 0, and IsOutputFolder then matches nothing.
    if (stat(o.folder.c_str(), &st) == 0) {
      out_dev_ = st.st_dev;
      out_ino_ = st.st_ino;
    }
  }

  void Add(const std::string& arg) {
    struct stat st;
    // A name that exists is taken as it stands, even with * or ? in it; only one that cannot be
    // found is tried as a pattern.
    if (stat(arg.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        Walk(arg);
      } else if (S_ISREG(st.st_mode)) {
        File(arg, st);
      } else {
        Fail(arg, "not a regular file or a folder");
      }
      return;
    }
    if (arg.find_first_of("*?") != std::string::npos) {
      Pattern(arg);
      return;
    }
    Fail(arg, std::strerror(errno));
  }

  std::vector<Piece>& pieces() { return pieces_; }

 private:
  bool IsOutputFolder(const struct stat& st) const {
    return out_ino_ != 0 && st.st_dev == out_dev_ && st.st_ino == out_ino_;
  }

  void Walk(const std::string& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      Fail(folder, ec.message());
      return;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      const std::string leaf = path.filename().string();
      struct stat st;
      if (leaf.empty() || leaf[0] == '.' || stat(path.c_str(), &st) != 0) {
        // Skipping the entry alone would still let the iterator go down into a hidden folder.
        if (it->is_directory(ec)) it.disable_recursion_pending();
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        // Pruning the output folder keeps the pictures of earlier runs from becoming inputs.
        if (IsOutputFolder(st) || it->is_symlink(ec)) it.disable_recursion_pending();
        continue;
      }
      if (S_ISREG(st.st_mode)) File(path.string(), st);
    }
    if (ec) Fail(folder, ec.message());
  }

  // A DOS pattern: its folder (C: being the root, \ as good as /) and the
  // names in it that match.
  void Pattern(const std::string& arg) {
    std::string spec = arg;
    std::replace(spec.begin(), spec.end(), '\\', '/');
    if (spec.size() >= 2 && spec[1] == ':' && (spec[0] == 'c' || spec[0] == 'C')) {
      spec = spec.size() > 2 && spec[2] == '/' ? spec.substr(2) : "/" + spec.substr(2);
    }
    const size_t slash = spec.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : spec.substr(0, slash + 1);
    const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string leaf = it->path().filename().string();
      if (leaf.empty() || leaf[0] == '.' || !MatchDosPattern(leaf, pattern)) continue;
      found.push_back(slash == std::string::npos ? leaf : folder + leaf);
    }
    if (ec) {
      Fail(arg, ec.message());
      return;
    }
    if (found.empty()) {
      Fail(arg, "no file matches");
      return;
    }
    for (const std::string& path : found) {
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) File(path, st);
    }
  }

  void File(const std::string& path, const struct stat& st) {
    // The same file named twice (a file and its folder) is drawn once.
    if (!seen_.insert({st.st_dev, st.st_ino}).second) return;
    Piece piece;
    piece.input = path;
    piece.size = st.st_size;
    piece.name = RenderRelativeName(path, cwd_);
    if (piece.name.empty()) {
      Fail(path, "no name to give its picture");
      return;
    }
    pieces_.push_back(std::move(piece));
  }

  void Fail(const std::string& input, const std::string& why) {
    Piece piece;
    piece.input = input;
    piece.render = false;
    piece.failed = true;
    piece.failure = why;
    pieces_.push_back(std::move(piece));
  }

  std::string cwd_;
  dev_t out_dev_ = 0;
  ino_t out_ino_ = 0;
  // An inode number is unique only within its device, so both make the key; hard links and
  // symbolic links to one file count as that file.
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::vector<Piece> pieces_;
};

}  // namespace

std::vector<Piece> GatherPieces(const RenderOptions& o, const std::string& cwd) {
  Gatherer gatherer(o, cwd);
  for (const std::string& input : o.inputs) gatherer.Add(input);
  return std::move(gatherer.pieces());
}

void PlanOutputs(const RenderOptions& o, std::vector<Piece>& pieces) {
  // The order settles who keeps a contested name, so it must not depend on the order in which a
  // folder lists its files.
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.name != b.name ? a.name < b.name : a.input < b.input;
  });
  // Filled before any output is checked, as an output may fall on an input that comes later in the
  // list.
  std::set<std::pair<dev_t, ino_t>> inputs;
  for (const Piece& p : pieces) {
    struct stat st;
    if (!p.failed && stat(p.input.c_str(), &st) == 0) inputs.insert({st.st_dev, st.st_ino});
  }
  const std::string settings = SettingsText(o);
  const std::set<std::string> unfinished = UnfinishedOutputs(o.folder);
  auto up_to_date = [&](const std::string& output, const struct stat& input) {
    // The journal holds names relative to the folder, so "out/a.png" is looked up as "a.png".
    return NewerThan(output, input) && !unfinished.count(output.substr(o.folder.size() + 1));
  };
  std::map<std::string, std::string> taken;  // output name -> the input that has it
  for (Piece& p : pieces) {
    if (p.failed) continue;
    const std::string base = o.folder + "/" + p.name;
    p.picture = base + ".png";
    if (!o.video.empty()) p.video = base + "." + o.video;
    if (o.index) p.thumbnail = base + ".thumb.png";
    for (const std::string* out : {&p.picture, &p.video, &p.thumbnail}) {
      if (out->empty()) continue;
      // Different names can still clash: with an index, "a" takes "a.thumb.png" for its thumbnail,
      // which is also the picture of a piece named "a.thumb". The earlier piece keeps it.
      const auto [it, fresh] = taken.emplace(*out, p.input);
      struct stat st;
      if (!fresh) {
        p.failed = true;
        p.failure =
            "its output " + QuoteForMessage(*out) + " is already that of " + QuoteForMessage(it->second);
      } else if (stat(out->c_str(), &st) == 0 && inputs.count({st.st_dev, st.st_ino})) {
        p.failed = true;
        p.failure = "its output " + QuoteForMessage(*out) + " is an input";
      }
    }
    if (p.failed) {
      p.render = false;
      continue;
    }
    struct stat input;
    // The piece keeps its default of being drawn when forced or when its input has vanished since.
    if (o.force || stat(p.input.c_str(), &input) != 0) continue;
    // One stale or missing output is enough to draw the whole piece again.
    bool fresh = up_to_date(p.picture, input) && PictureSettings(p.picture) == settings;
    if (!p.video.empty()) fresh = fresh && up_to_date(p.video, input);
    if (!p.thumbnail.empty()) fresh = fresh && up_to_date(p.thumbnail, input);
    p.render = !fresh;
  }
}

// One child ombrisk drawing one piece.
