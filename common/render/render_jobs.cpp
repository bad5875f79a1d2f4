#include "render_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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
#include "render_piece_run.h"
#include "render_sync.h"

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t interrupted = 0;

void Interrupt(int) { interrupted = 1; }

}  // namespace

// A worker, as the render sees it: the socket it is handed pieces and
// answers on, and the piece it is drawing.
struct RenderJobs::Worker {
  pid_t pid = -1;
  int socket = -1;
  bool busy = false;
  size_t piece = 0;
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
  // Nothing buffered is left for the workers to write again.
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<Worker> workers(std::min(pending.size(), static_cast<size_t>(options_.jobs)));
  for (size_t w = 0; w < workers.size(); ++w) {
    if (!StartWorker(workers[w], w, workers)) workers.resize(w);
  }
  size_t next = 0;
  progress_.Start(pieces_.size(), done_);
  for (;;) {
    for (Worker& worker : workers) {
      if (worker.busy || worker.socket < 0 || next >= pending.size() || interrupted) continue;
      const uint64_t index = pending[next++];
      if (send(worker.socket, &index, sizeof index, MSG_NOSIGNAL) == sizeof index) {
        worker.busy = true;
        worker.piece = index;
      } else {
        Done(index, std::string("cannot start its run: ") + std::strerror(errno));
      }
    }
    std::vector<pollfd> fds;
    for (const Worker& worker : workers) {
      if (worker.busy) fds.push_back({worker.socket, POLLIN, 0});
    }
    if (fds.empty()) break;
    const int ready = poll(fds.data(), fds.size(), progress_.shown() ? 250 : -1);
    if (ready < 0 && errno != EINTR) break;
    size_t f = 0;
    for (Worker& worker : workers) {
      if (!worker.busy) continue;
      const pollfd& fd = fds[f++];
      if (fd.revents == 0) continue;
      // The answer: the piece's index, then why it failed (nothing when
      // it is done).
      char answer[sizeof(uint64_t) + 8192];
      const ssize_t n = recv(worker.socket, answer, sizeof answer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      worker.busy = false;
      if (n < static_cast<ssize_t>(sizeof(uint64_t))) {
        // The worker is gone, and the piece with it.
        close(worker.socket);
        worker.socket = -1;
        Done(worker.piece, "its run was stopped");
        continue;
      }
      Done(worker.piece, std::string(answer + sizeof(uint64_t), static_cast<size_t>(n) - sizeof(uint64_t)));
    }
    progress_.Show(done_);
  }
  // Pieces left when no worker could be started, or none is left.
  while (next < pending.size() && !interrupted) Done(pending[next++], "cannot start its run: no job is left");
  for (Worker& worker : workers) {
    if (worker.socket >= 0) close(worker.socket);
    while (worker.pid > 0 && waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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
  if (!SyncOutputs(options_.folder, outputs, error) ||
      !WriteRenderJournal(options_.folder, unfinished, error)) {
    sync_failure_ = error;
  }
}

bool RenderJobs::StartWorker(Worker& worker, size_t number, const std::vector<Worker>& workers) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // The worker keeps its own end alone: the render's end of another
    // worker's socket held here would keep that worker from seeing its end.
    for (size_t w = 0; w < number; ++w) close(workers[w].socket);
    close(ends[0]);
    RunWorker(ends[1], number);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  worker.pid = pid;
  worker.socket = ends[0];
  return true;
}

void RenderJobs::RunWorker(int socket, size_t number) {
  const PieceRun run{options_, settings_, work_ + "/" + std::to_string(number), threads_, entry_, socket};
  for (;;) {
    uint64_t index = 0;
    const ssize_t n = recv(socket, &index, sizeof index, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n != sizeof index || index >= pieces_.size()) _exit(0);
    std::string answer(reinterpret_cast<const char*>(&index), sizeof index);
    answer += DrawPiece(run, pieces_[index]).substr(0, 8192);
    if (send(socket, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) _exit(0);
  }
}

void RenderJobs::Done(size_t index, const std::string& failure) {
  ++done_;
  Piece& p = pieces_[index];
  if (failure.empty()) {
    ++rendered_;
    return;
  }
  p.failed = true;
  p.failure = failure;
  Report(p);
}

void RenderJobs::Report(const Piece& p) {
  progress_.Clear();
  std::fprintf(stderr, "ombrisk: %s: %s\n", QuoteForMessage(p.input).c_str(),
               QuoteForMessage(p.failure).c_str());
}
