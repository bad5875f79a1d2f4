#include "render_jobs.h"

#include <fcntl.h>
#include <poll.h>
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
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "host.h"
#include "output_file.h"
#include "render_files.h"
#include "render_sync.h"
#include "sauce.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int) { interrupted = 1; }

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


}  // namespace

// One child ombrisk drawing one piece.
struct RenderJobs::Job {
  pid_t pid = -1;
  int error_fd = -1;
  size_t piece = 0;
  std::string messages;  // what it wrote on standard error
  std::string folder;    // its own folder, where the piece is linked
};

void CatchRenderInterrupts() {
  struct sigaction action = {};
  action.sa_handler = Interrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool RenderInterrupted() { return interrupted != 0; }

RenderJobs::RenderJobs(const RenderOptions& o, std::vector<Piece>& pieces, int (*entry)(int, char**))
    : options_(o),
      pieces_(pieces),
      entry_(entry),
      settings_(SettingsText(o)),
      threads_(std::max(1, CoresAvailable() / o.jobs)),
      progress_(!o.quiet && isatty(STDERR_FILENO)) {}

bool RenderJobs::Run() {
  char pattern[] = "/tmp/ombrisk-render.XXXXXX";
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? std::string(tmp) + "/ombrisk-render.XXXXXX" : pattern;
  if (!mkdtemp(base.data())) {
    std::fprintf(stderr, "ombrisk: cannot make a working folder: %s\n", std::strerror(errno));
    return false;
  }
  work_ = base;
  std::vector<size_t> pending;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (pieces_[i].render) pending.push_back(i);
  }
  done_ = pieces_.size() - pending.size();
  // The outputs reach the disk together at the end, once the journal
  // names them; where it cannot be written, each file is synced before it
  // takes its name, as by default.
  const std::set<std::string> unfinished = UnfinishedOutputs(options_.folder);
  std::set<std::string> journal = unfinished;
  for (const size_t i : pending) {
    for (const std::string* out : {&pieces_[i].picture, &pieces_[i].video, &pieces_[i].thumbnail}) {
      if (!out->empty()) journal.insert(out->substr(options_.folder.size() + 1));
    }
  }
  std::string error;
  const bool journalled = !pending.empty() && WriteRenderJournal(options_.folder, journal, error);
  if (journalled) OutputFile::SyncEachFile(false);
  std::vector<Job> jobs(static_cast<size_t>(options_.jobs));
  for (size_t j = 0; j < jobs.size(); ++j) jobs[j].folder = work_ + "/" + std::to_string(j);
  size_t next = 0;
  size_t active = 0;
  progress_.Start(pieces_.size(), done_);
  for (;;) {
    for (Job& job : jobs) {
      while (job.pid < 0 && next < pending.size() && !interrupted) {
        if (Start(job, pending[next++])) ++active;
      }
    }
    if (active == 0) break;
    std::vector<pollfd> fds;
    for (const Job& job : jobs) {
      if (job.pid >= 0) fds.push_back({job.error_fd, POLLIN, 0});
    }
    const int ready = poll(fds.data(), fds.size(), progress_.shown() ? 250 : -1);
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
    progress_.Show(done_);
  }
  progress_.Clear();
  std::error_code ec;
  fs::remove_all(work_, ec);
  if (journalled) Sync(unfinished);
  return true;
}

void RenderJobs::Sync(std::set<std::string> unfinished) {
  OutputFile::SyncEachFile(true);
  std::vector<std::string> outputs;
  for (const Piece& p : pieces_) {
    if (!p.render) continue;
    for (const std::string* out : {&p.picture, &p.video, &p.thumbnail}) {
      if (out->empty()) continue;
      outputs.push_back(*out);
      // A piece drawn whole has outputs whole again.
      if (!p.failed) unfinished.erase(out->substr(options_.folder.size() + 1));
    }
  }
  std::string error;
  if (!SyncOutputs(options_.folder, outputs, error) || !WriteRenderJournal(options_.folder, unfinished, error)) {
    sync_failure_ = error;
  }
}

bool RenderJobs::Start(Job& job, size_t index) {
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
void RenderJobs::RunChild(const Job& job, int error_fd, std::vector<char*>& argv, std::vector<char*>& envp) {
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

void RenderJobs::Finish(Job& job) {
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

void RenderJobs::Report(const Piece& p) {
  progress_.Clear();
  std::fprintf(stderr, "ombrisk: %s: %s\n", QuoteForMessage(p.input).c_str(),
               QuoteForMessage(p.failure).c_str());
}

