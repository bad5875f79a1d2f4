#include "render_piece_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "host.h"
#include "render_files.h"
#include "sauce.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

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

std::string Absolute(const std::string& path) {
  std::error_code ec;
  return fs::absolute(path, ec).string();
}

// In the child: standard input and output on /dev/null, standard error
// into the pipe, the job's folder, the environment given, and ombrisk
// from its entry.
[[noreturn]] void RunChild(const PieceRun& run, int error_fd, std::vector<char*>& argv,
                           std::vector<char*>& envp) {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
      dup2(error_fd, STDERR_FILENO) < 0 || chdir(run.folder.c_str()) != 0) {
    _exit(127);
  }
  if (run.close_fd >= 0) close(run.close_fd);
  if (in > STDERR_FILENO) close(in);
  if (out > STDERR_FILENO) close(out);
  environ = envp.data();
  const int status = run.entry(static_cast<int>(argv.size()) - 1, argv.data());
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

std::string DrawPiece(const PieceRun& run, const Piece& p) {
  const RenderOptions& o = run.options;
  std::error_code ec;
  fs::create_directories(fs::path(p.picture).parent_path(), ec);
  if (ec) return "cannot make the folder of " + QuoteForMessage(p.picture) + ": " + ec.message();
  fs::create_directories(run.folder, ec);
  const std::string link = run.folder + "/PIECE";
  fs::remove(link, ec);
  const std::string target = fs::absolute(p.input, ec).string();
  if (symlink(target.c_str(), link.c_str()) != 0) {
    return std::string("cannot link it for its run: ") + std::strerror(errno);
  }
  const int in = open(p.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::strerror(errno);
  close(in);

  int64_t rows = o.scrollback;
  if (rows < 0) rows = std::min<int64_t>(p.size + 1, kMostAutomaticRows);
  // At a speed, the drawing takes the run's clock about a millisecond a
  // character a step; the run ends a second after the longest it can take.
  const int64_t idle_ms = o.speed == 0 ? 0 : p.size * o.speed * 5 / 4 + 1000;
  std::vector<std::string> args = {"ombrisk",
                                   "--display=headless",
                                   "--keys=" + KeyScript(o),
                                   "--idle-limit=" + std::to_string(idle_ms),
                                   "--scrollback=" + std::to_string(rows),
                                   "--tall-snapshot=" + Absolute(p.picture),
                                   "--tall-snapshot-trim"};
  if (!p.video.empty()) {
    args.push_back("--record=" + Absolute(p.video));
    if (!o.record_size.empty()) args.push_back("--record-size=" + o.record_size);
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
  env_text.push_back("ZOVAR_RENDER_SETTINGS=" + run.settings);
  env_text.push_back("ZOVAR_DEFLATE_THREADS=" + std::to_string(run.threads));
  if (!p.video.empty()) env_text.push_back("ZOVAR_RECORD_METADATA=" + VideoTags(p.input));
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::strerror(errno);
  // The child is this process as it was before any program ran, so the
  // program starts from its first state; it runs without loading the
  // executable again.  Nothing buffered is left to be written twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) RunChild(run, pipe_fds[1], argv, envp);
  close(pipe_fds[1]);
  if (pid < 0) {
    close(pipe_fds[0]);
    return std::string("cannot start its run: ") + std::strerror(errno);
  }
  // What it says on standard error, up to its end.
  std::string said;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      if (said.size() < 8192) said.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The run ends at its idle limit (status 124) with nothing said.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124 && said.empty()) {
    std::string error;
    if (!p.thumbnail.empty() && !WriteThumbnail(p.picture, p.thumbnail, error)) {
      return "cannot write the thumbnail " + QuoteForMessage(p.thumbnail) + ": " + error;
    }
    return "";
  }
  if (!said.empty()) {
    const size_t last_line = said.rfind('\n');
    std::string failure = said.substr(last_line == std::string::npos ? 0 : last_line + 1);
    if (failure.starts_with("ombrisk: ")) failure.erase(0, 9);
    // An empty message would read as success.
    return failure.empty() ? "its run failed" : failure;
  }
  if (WIFSIGNALED(status)) return std::string("its run was stopped by ") + strsignal(WTERMSIG(status));
  return "its run ended with exit status " + std::to_string(WEXITSTATUS(status));
}
