// ombrisk's render mode.  The inputs (files, folders and DOS patterns) are
// gathered and named inside the output folder first; each piece whose
// picture is missing, older than the piece or made with other settings is
// then drawn by a child ombrisk of its own, headless, with the settings
// chosen by keys as a user chooses them, several children at a time.  A
// child that fails fails its piece alone.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host.h"
#include "monotonic_clock.h"
#include "render.h"
#include "render_files.h"
#include "render_names.h"
#include "sauce.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kResolutions[] = {"80x25", "80x50", "320x200"};
constexpr const char* kSpeeds[] = {"presto", "allegro", "moderato", "andante", "grave"};
constexpr const char* kVideoFormats[] = {"mp4", "webm", "gif"};

// The rows kept when the user gives no --scrollback: as many as the piece
// can scroll (a row takes at least one byte), up to a bound that keeps a
// child under about 100 MB resident (160 bytes a row).
constexpr int64_t kMostAutomaticRows = 400000;
// The most rows --scrollback keeps.
constexpr int64_t kMostScrollbackRows = 1000000;

struct RenderOptions {
  std::string folder;
  int resolution = 0;
  int speed = 0;
  std::string video;  // "", "mp4", "webm", "gif"
  std::string record_size;
  int64_t scrollback = -1;  // -1: as the piece needs
  bool index = false;
  bool force = false;
  bool quiet = false;
  int jobs = 0;
  std::vector<std::string> inputs;
};

struct Piece {
  std::string input;  // as found
  std::string name;   // relative to the output folder
  std::string picture, video, thumbnail;
  off_t size = 0;
  bool render = true;
  bool failed = false;
  std::string failure;
};

int CoresAvailable() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int IndexOf(const char* const* names, int count, std::string_view value) {
  for (int i = 0; i < count; ++i) {
    if (value == names[i]) return i;
  }
  return -1;
}

bool ParseCount(std::string_view text, int64_t most, int64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > most) return false;
  value = v;
  return true;
}

// Reads the render's command line; false with `error` set when it is bad.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
      o.inputs.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string_view key = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
    const bool has_value = eq != std::string_view::npos;
    auto bad = [&](const char* why) {
      error = "bad option " + QuoteForMessage(arg) + ": " + why;
      return false;
    };
    if (key == "--render") {
      if (value.empty()) return bad("the output folder is missing");
      o.folder = value;
    } else if (key == "--resolution") {
      o.resolution = IndexOf(kResolutions, 3, value);
      if (o.resolution < 0) return bad("80x25, 80x50 or 320x200");
    } else if (key == "--speed") {
      o.speed = IndexOf(kSpeeds, 5, value);
      if (o.speed < 0) return bad("presto, allegro, moderato, andante or grave");
    } else if (key == "--render-video") {
      if (IndexOf(kVideoFormats, 3, value) < 0) return bad("mp4, webm or gif");
      o.video = value;
    } else if (key == "--record-size") {
      if (value.empty()) return bad("WxH");
      o.record_size = value;
    } else if (key == "--scrollback") {
      if (!ParseCount(value, kMostScrollbackRows, o.scrollback)) {
        return bad("a number of rows from 0 to 1000000");
      }
    } else if (key == "--jobs") {
      int64_t jobs = 0;
      if (!ParseCount(value, 1024, jobs) || jobs == 0) return bad("a number of jobs from 1 to 1024");
      o.jobs = static_cast<int>(jobs);
    } else if (!has_value && key == "--render-index") {
      o.index = true;
    } else if (!has_value && key == "--force") {
      o.force = true;
    } else if (!has_value && key == "--quiet") {
      o.quiet = true;
    } else {
      return bad("not an option of the render (see ombrisk --help)");
    }
  }
  if (o.inputs.empty()) {
    error = "nothing to render: give files, folders or patterns after --render=DIR";
    return false;
  }
  if (o.jobs == 0) o.jobs = CoresAvailable();
  return true;
}

// What the pictures are made with, recorded in each picture so that a
// later run knows whether it may keep it.
std::string SettingsText(const RenderOptions& o) {
  std::string text = std::string("resolution=") + kResolutions[o.resolution] + " speed=" + kSpeeds[o.speed];
  text += " scrollback=" + (o.scrollback < 0 ? std::string("whole") : std::to_string(o.scrollback));
  text += " trim";
  if (!o.video.empty()) text += " video=" + o.video + (o.record_size.empty() ? "" : " size=" + o.record_size);
  if (o.index) text += " index";
  return text;
}

// The key script that chooses the settings in the browser and opens the
// one file it lists.
std::string KeyScript(const RenderOptions& o) {
  std::string keys;
  if (o.speed > 0) {
    keys += "{F2}";
    for (int i = 0; i < o.speed; ++i) keys += "{Right}";
    keys += "{Enter}";
  }
  if (o.resolution > 0) {
    keys += "{F3}";
    for (int i = 0; i < o.resolution; ++i) keys += "{Right}";
    keys += "{Enter}";
  }
  return keys + "{Enter}";
}

// The video's tags from the piece's SAUCE record, one "key=value" a line
// (the record's text holds no line ends: its control bytes are escaped).
std::string VideoTags(const std::string& piece) {
  Sauce sauce;
  if (!ReadSauceFile(piece, sauce)) return "";
  std::string tags;
  auto tag = [&tags](const char* key, const std::string& value) {
    if (!value.empty()) tags += std::string(key) + "=" + value + "\n";
  };
  tag("title", sauce.title);
  tag("artist", sauce.author);
  std::string comment = sauce.group;
  if (!sauce.date.empty()) comment += (comment.empty() ? "" : ", ") + sauce.date;
  tag("comment", comment);
  tag("date", sauce.date);
  return tags;
}

bool NewerThan(const std::string& output, const struct stat& input) {
  struct stat st;
  if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mtim.tv_sec != input.st_mtim.tv_sec) return st.st_mtim.tv_sec > input.st_mtim.tv_sec;
  return st.st_mtim.tv_nsec > input.st_mtim.tv_nsec;
}

// The inputs: every regular file named, below a folder named (hidden
// names and the output folder left out, links to folders not followed),
// or matched by a DOS pattern.  Sorted by output name.
class Gatherer {
 public:
  Gatherer(const RenderOptions& o, std::string cwd) : cwd_(std::move(cwd)) {
    struct stat st;
    if (stat(o.folder.c_str(), &st) == 0) {
      out_dev_ = st.st_dev;
      out_ino_ = st.st_ino;
    }
  }

  void Add(const std::string& arg) {
    struct stat st;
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
        if (it->is_directory(ec)) it.disable_recursion_pending();
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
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
  std::set<std::pair<dev_t, ino_t>> seen_;
  std::vector<Piece> pieces_;
};

// Names each piece's outputs, refuses the names that two inputs would
// share or that are inputs themselves, and marks the pieces whose outputs
// are up to date.
void PlanOutputs(const RenderOptions& o, std::vector<Piece>& pieces) {
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.name != b.name ? a.name < b.name : a.input < b.input;
  });
  std::set<std::pair<dev_t, ino_t>> inputs;
  for (const Piece& p : pieces) {
    struct stat st;
    if (!p.failed && stat(p.input.c_str(), &st) == 0) inputs.insert({st.st_dev, st.st_ino});
  }
  const std::string settings = SettingsText(o);
  std::map<std::string, std::string> taken;  // output name -> the input that has it
  for (Piece& p : pieces) {
    if (p.failed) continue;
    const std::string base = o.folder + "/" + p.name;
    p.picture = base + ".png";
    if (!o.video.empty()) p.video = base + "." + o.video;
    if (o.index) p.thumbnail = base + ".thumb.png";
    for (const std::string* out : {&p.picture, &p.video, &p.thumbnail}) {
      if (out->empty()) continue;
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
    if (o.force || stat(p.input.c_str(), &input) != 0) continue;
    bool fresh = NewerThan(p.picture, input) && PictureSettings(p.picture) == settings;
    if (!p.video.empty()) fresh = fresh && NewerThan(p.video, input);
    if (!p.thumbnail.empty()) fresh = fresh && NewerThan(p.thumbnail, input);
    p.render = !fresh;
  }
}

// One child ombrisk drawing one piece.
struct Job {
  pid_t pid = -1;
  int error_fd = -1;
  size_t piece = 0;
  std::string messages;  // what it wrote on standard error
  std::string folder;    // its own folder, where the piece is linked
};

volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int) { interrupted = 1; }

class Runner {
 public:
  Runner(const RenderOptions& o, std::vector<Piece>& pieces, int (*entry)(int, char**))
      : options_(o), pieces_(pieces), entry_(entry) {
    settings_ = SettingsText(o);
    threads_ = std::max(1, CoresAvailable() / o.jobs);
    progress_ = !o.quiet && isatty(STDERR_FILENO);
  }

  // Runs every piece to be drawn; false when the run could not begin.
  bool Run() {
    char pattern[] = "/tmp/ombrisk-render.XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? std::string(tmp) + "/ombrisk-render.XXXXXX" : pattern;
    if (!mkdtemp(base.data())) {
      std::fprintf(stderr, "ombrisk: cannot make a working folder: %s\n", std::strerror(errno));
      return false;
    }
    work_ = base;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      if (pieces_[i].render) {
        pending_.push_back(i);
      } else {
        ++done_;
      }
    }
    total_ = pieces_.size();
    start_ns_ = MonotonicNs();
    std::vector<Job> jobs(static_cast<size_t>(options_.jobs));
    for (size_t j = 0; j < jobs.size(); ++j) jobs[j].folder = work_ + "/" + std::to_string(j);
    size_t next = 0;
    size_t active = 0;
    ShowProgress(true);
    for (;;) {
      for (Job& job : jobs) {
        while (job.pid < 0 && next < pending_.size() && !interrupted) {
          if (Start(job, pending_[next++])) ++active;
        }
      }
      if (active == 0) break;
      std::vector<pollfd> fds;
      for (const Job& job : jobs) {
        if (job.pid >= 0) fds.push_back({job.error_fd, POLLIN, 0});
      }
      const int ready = poll(fds.data(), fds.size(), progress_ ? 250 : -1);
      if (ready < 0 && errno != EINTR) break;
      for (Job& job : jobs) {
        if (job.pid < 0) continue;
        char buffer[4096];
        const ssize_t n = read(job.error_fd, buffer, sizeof buffer);
        if (n > 0) {
          if (job.messages.size() < 8192) job.messages.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          Finish(job);
          --active;
        }
      }
      ShowProgress(false);
    }
    if (progress_) std::fputs("\r\033[K", stderr);
    std::error_code ec;
    fs::remove_all(work_, ec);
    return true;
  }

 private:
  bool Start(Job& job, size_t index) {
    Piece& p = pieces_[index];
    auto fail = [&](const std::string& why) {
      p.failed = true;
      p.failure = why;
      Report(p);
      ++done_;
      return false;
    };
    std::error_code ec;
    fs::create_directories(fs::path(p.picture).parent_path(), ec);
    if (ec) return fail("cannot make the folder of " + QuoteForMessage(p.picture) + ": " + ec.message());
    fs::create_directories(job.folder, ec);
    const std::string link = job.folder + "/PIECE";
    fs::remove(link, ec);
    const std::string target = fs::absolute(p.input, ec).string();
    if (symlink(target.c_str(), link.c_str()) != 0) {
      return fail(std::string("cannot link it for its run: ") + std::strerror(errno));
    }
    const int in = open(p.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(std::strerror(errno));
    close(in);

    int64_t rows = options_.scrollback;
    if (rows < 0) rows = std::min<int64_t>(p.size + 1, kMostAutomaticRows);
    // At a speed, the drawing takes the run's clock about a millisecond a
    // character a step; the run ends a second after the longest it can take.
    const int64_t idle_ms = options_.speed == 0 ? 0 : p.size * options_.speed * 5 / 4 + 1000;
    std::vector<std::string> args = {"ombrisk",
                                     "--display=headless",
                                     "--keys=" + KeyScript(options_),
                                     "--idle-limit=" + std::to_string(idle_ms),
                                     "--scrollback=" + std::to_string(rows),
                                     "--tall-snapshot=" + Absolute(p.picture),
                                     "--tall-snapshot-trim"};
    if (!p.video.empty()) {
      args.push_back("--record=" + Absolute(p.video));
      if (!options_.record_size.empty()) args.push_back("--record-size=" + options_.record_size);
    }
    args.emplace_back("PIECE");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      if (entry.starts_with("ZOVAR_RENDER_SETTINGS=") || entry.starts_with("ZOVAR_DEFLATE_THREADS=") ||
          entry.starts_with("ZOVAR_RECORD_METADATA="))
        continue;
      env_text.emplace_back(entry);
    }
    env_text.push_back("ZOVAR_RENDER_SETTINGS=" + settings_);
    env_text.push_back("ZOVAR_DEFLATE_THREADS=" + std::to_string(threads_));
    if (!p.video.empty()) env_text.push_back("ZOVAR_RECORD_METADATA=" + VideoTags(p.input));
    std::vector<char*> envp;
    envp.reserve(env_text.size() + 1);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::strerror(errno));
    // The child is this process as it was before any program ran, so the
    // program starts from its first state; it runs without loading the
    // executable again.  Nothing buffered is left to be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) RunChild(job, pipe_fds[1], argv, envp);
    close(pipe_fds[1]);
    if (pid < 0) {
      close(pipe_fds[0]);
      return fail(std::string("cannot start its run: ") + std::strerror(errno));
    }
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    job.pid = pid;
    job.error_fd = pipe_fds[0];
    job.piece = index;
    job.messages.clear();
    return true;
  }

  // In the child: standard input and output on /dev/null, standard error
  // into the pipe, the job's folder, the environment given, and ombrisk
  // from its entry.
  [[noreturn]] void RunChild(const Job& job, int error_fd, std::vector<char*>& argv,
                             std::vector<char*>& envp) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(error_fd, STDERR_FILENO) < 0 || chdir(job.folder.c_str()) != 0) {
      _exit(127);
    }
    if (in > STDERR_FILENO) close(in);
    if (out > STDERR_FILENO) close(out);
    environ = envp.data();
    const int status = entry_(static_cast<int>(argv.size()) - 1, argv.data());
    std::fflush(nullptr);
    _exit(status);
  }

  void Finish(Job& job) {
    close(job.error_fd);
    int status = 0;
    while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
    }
    job.pid = -1;
    Piece& p = pieces_[job.piece];
    ++done_;
    // The run ends at its idle limit (status 124) with nothing said.
    std::string said = job.messages;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124 && said.empty()) {
      if (!p.thumbnail.empty()) {
        std::string error;
        if (!WriteThumbnail(p.picture, p.thumbnail, error)) {
          p.failed = true;
          p.failure = "cannot write the thumbnail " + QuoteForMessage(p.thumbnail) + ": " + error;
          Report(p);
          return;
        }
      }
      ++rendered_;
      return;
    }
    p.failed = true;
    const size_t last_line = said.rfind('\n');
    if (!said.empty()) {
      p.failure = said.substr(last_line == std::string::npos ? 0 : last_line + 1);
      if (p.failure.starts_with("ombrisk: ")) p.failure.erase(0, 9);
    } else if (WIFSIGNALED(status)) {
      p.failure = std::string("its run was stopped by ") + strsignal(WTERMSIG(status));
    } else {
      p.failure = "its run ended with exit status " + std::to_string(WEXITSTATUS(status));
    }
    Report(p);
  }

  void Report(const Piece& p) {
    if (progress_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "ombrisk: %s: %s\n", QuoteForMessage(p.input).c_str(),
                 QuoteForMessage(p.failure).c_str());
  }

  // The progress line, redrawn in place on a terminal: the files done of
  // all, files a second and the time left, at most four times a second.
  void ShowProgress(bool first) {
    if (!progress_) return;
    const int64_t now = MonotonicNs();
    if (!first && now - shown_ns_ < 250'000'000) return;
    shown_ns_ = now;
    const double seconds = static_cast<double>(now - start_ns_) / 1e9;
    const size_t ran = done_ - (total_ - pending_.size());
    const double rate = seconds > 0.2 ? ran / seconds : 0;
    std::string left = "--";
    if (rate > 0) {
      const auto s = static_cast<long>((total_ - done_) / rate);
      char text[32];
      std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
      left = text;
    }
    std::fprintf(stderr, "\r\033[Kombrisk: %zu/%zu files, %.1f files/s, %s left", done_, total_, rate,
                 left.c_str());
    std::fflush(stderr);
  }

  std::string Absolute(const std::string& path) {
    std::error_code ec;
    return fs::absolute(path, ec).string();
  }

 public:
  size_t rendered() const { return rendered_; }

 private:
  const RenderOptions& options_;
  std::vector<Piece>& pieces_;
  int (*entry_)(int, char**);
  std::string settings_;
  std::string work_;
  int threads_ = 1;
  bool progress_ = false;
  std::vector<size_t> pending_;
  size_t done_ = 0;
  size_t total_ = 0;
  size_t rendered_ = 0;
  int64_t start_ns_ = 0;
  int64_t shown_ns_ = 0;
};

// The index's lines: each piece's outputs named relative to the folder,
// and its record.
std::vector<IndexEntry> IndexEntries(const RenderOptions& o, const std::vector<Piece>& pieces) {
  std::vector<IndexEntry> entries;
  for (const Piece& p : pieces) {
    IndexEntry e;
    e.name = p.name.empty() ? p.input : p.name;
    if (p.failed) {
      e.failure = p.failure;
    } else {
      e.picture = p.name + ".png";
      e.thumbnail = p.name + ".thumb.png";
      if (!o.video.empty()) e.video = p.name + "." + o.video;
    }
    Sauce sauce;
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

int RenderFront(int argc, char** argv, int (*entry)(int, char**)) {
  bool render = false;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.starts_with("--render")) render = true;
    if (arg == "--help") help = true;
  }
  if (!render) {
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
  if (stat(options.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "ombrisk: cannot make the output folder %s: %s\n",
                 QuoteForMessage(options.folder).c_str(), ec ? ec.message().c_str() : "not a folder");
    return 2;
  }
  const std::string cwd = fs::current_path(ec).string();
  Gatherer gatherer(options, cwd);
  for (const std::string& input : options.inputs) gatherer.Add(input);
  std::vector<Piece>& pieces = gatherer.pieces();
  PlanOutputs(options, pieces);

  struct sigaction action = {};
  action.sa_handler = Interrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  size_t skipped = 0;
  for (const Piece& p : pieces) {
    if (p.failed) {
      std::fprintf(stderr, "ombrisk: %s: %s\n", QuoteForMessage(p.input).c_str(),
                   QuoteForMessage(p.failure).c_str());
    } else if (!p.render) {
      ++skipped;
    }
  }
  Runner runner(options, pieces, entry);
  if (!runner.Run()) return 2;
  size_t failed = 0;
  for (const Piece& p : pieces) failed += p.failed ? 1 : 0;
  if (options.index && !WriteIndex(options.folder, IndexEntries(options, pieces), error)) {
    std::fprintf(stderr, "ombrisk: cannot write the index: %s\n", error.c_str());
    ++failed;
  }
  std::printf("ombrisk: %zu rendered, %zu skipped, %zu failed\n", runner.rendered(), skipped, failed);
  if (interrupted) return 130;
  return failed > 0 ? 1 : 0;
}
