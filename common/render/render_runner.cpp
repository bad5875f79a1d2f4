// ombrisk's render mode.  The inputs (files, folders and DOS patterns) are
// gathered and named inside the output folder first (render_plan.h); each
// piece whose picture is missing, older than the piece or made with other
// settings is then drawn by a child ombrisk of its own, headless, with the
// settings chosen by keys as a user chooses them, several children at a
// time (render_jobs.h); the index comes last.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host.h"
#include "render.h"
#include "render_files.h"
#include "render_jobs.h"
#include "render_options.h"
#include "render_plan.h"
#include "sauce.h"

namespace {

namespace fs = std::filesystem;

// The index's lines: each piece's outputs named relative to the folder,
// and its record.
std::vector<IndexEntry> IndexEntries(const RenderOptions& o, const std::vector<Piece>& pieces) {
  std::vector<IndexEntry> entries;
  for (const Piece& p : pieces) {
    IndexEntry e;
    // A piece that failed before it got a name is listed under its input as given.
    e.name = p.name.empty() ? p.input : p.name;
    if (p.failed) {
      e.failure = p.failure;
    } else {
      // These suffixes must match the ones PlanOutputs adds; the folder is left off because the
      // index lies in it.
      e.picture = p.name + ".png";
      e.thumbnail = p.name + ".thumb.png";
      if (!o.video.empty()) e.video = p.name + "." + o.video;
    }
    Sauce sauce;
    // A piece without a name has no file worth reading, while one refused for a clash of outputs
    // still shows its title and author.
    if (!p.name.empty() && ReadSauceFile(p.input, sauce)) {
      e.title = sauce.title;
      e.author = sauce.author;
      e.group = sauce.group;
      e.date = sauce.date;
      e.comments = sauce.comments;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

constexpr char kRenderUsage[] =
    "\nRender mode: ombrisk --render=DIR [OPTIONS] FILE|FOLDER|'SPEC'...\n"
    "Draws every art file named, below a folder named, or matched by a DOS spec as the\n"
    "viewer shows it first, and writes its picture (the trimmed --tall-snapshot) to DIR\n"
    "under its own relative path with .png added.\n"
    "  --resolution=80x25|80x50|320x200  --speed=presto|allegro|moderato|andante|grave\n"
    "  --render-video=mp4|webm|gif   also a video of the piece drawing (--record-size=WxH)\n"
    "  --render-index                DIR/index.html with a thumbnail of every piece\n"
    "  --scrollback=ROWS             rows kept (default: the whole piece)\n"
    "  --jobs=N                      pieces drawn at once (default: the cores available)\n"
    "  --force                       draw pieces whose pictures are up to date too\n"
    "  --quiet                       no progress line\n";

}  // namespace

// Runs the ordinary program through `entry` unless a render option is present. A render returns 2
// when it cannot be set up or run, 130 when interrupted, 1 when anything failed and 0 otherwise.
int RenderFront(int argc, char** argv, int (*entry)(int, char**)) {
  bool render = false;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // What follows "--" is a file name, even if it looks like an option.
    if (arg == "--") break;
    // The prefix also matches options such as --render-index, so one given without --render=DIR
    // still goes to ParseRenderOptions and not to the program.
    if (arg.starts_with("--render")) render = true;
    if (arg == "--help") help = true;
  }
  if (!render) {
    // The entry must return for the render usage to be printed after its output.
    const int status = entry(argc, argv);
    if (help) {
      std::fputs(kRenderUsage, stdout);
      std::fflush(stdout);
    }
    return status;
  }
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "ombrisk: %s\n", error.c_str());
    return 2;
  }
  std::error_code ec;
  fs::create_directories(options.folder, ec);
  struct stat st;
  // This look decides, not the result of the creation, so a folder that already exists is fine;
  // `ec` only supplies the reason for the message.
  if (stat(options.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "ombrisk: cannot make the output folder %s: %s\n",
                 QuoteForMessage(options.folder).c_str(), ec ? ec.message().c_str() : "not a folder");
    return 2;
  }
  const std::string cwd = fs::current_path(ec).string();
  std::vector<Piece> pieces = GatherPieces(options, cwd);
  PlanOutputs(options, pieces);
  CatchRenderInterrupts();

  size_t skipped = 0;
  for (const Piece& p : pieces) {
    if (p.failed) {
      std::fprintf(stderr, "ombrisk: %s: %s\n", QuoteForMessage(p.input).c_str(),
                   QuoteForMessage(p.failure).c_str());
    } else if (!p.render) {
      ++skipped;
    }
  }
  RenderJobs jobs(options, pieces, entry);
  if (!jobs.Run()) return 2;
  size_t failed = 0;
  // Counted after the run and not in the loop above, so that a piece marked as failed while the
  // jobs ran is included.
  for (const Piece& p : pieces) failed += p.failed ? 1 : 0;
  if (!jobs.sync_failure().empty()) {
    std::fprintf(stderr, "ombrisk: cannot bring the pictures onto the disk: %s\n",
                 jobs.sync_failure().c_str());
    // A failed sync or index adds one to the count, which may then exceed the number of failed
    // pieces, and makes the exit status 1.
    ++failed;
  }
  if (options.index && !WriteIndex(options.folder, IndexEntries(options, pieces), error)) {
    std::fprintf(stderr, "ombrisk: cannot write the index: %s\n", error.c_str());
    ++failed;
  }
  std::printf("ombrisk: %zu rendered, %zu skipped, %zu failed\n", jobs.rendered(), skipped, failed);
  // An interrupt outranks failures in the status; 130 is the shell's 128 plus the 2 of SIGINT. The
  // index and the summary have been written by then.
  if (RenderInterrupted()) return 130;
  return failed > 0 ? 1 : 0;
}
