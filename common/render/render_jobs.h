// The render's job pool: one worker process a job, each started once
// before any piece, as ombrisk was before any program ran, drawing the
// pieces it is handed one after another, each in a child of its own
// (render_piece_run.h).  The workers fork in parallel, where one process
// forking every child would hold the jobs back; a child that fails fails
// its piece alone.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "render_options.h"
#include "render_plan.h"
#include "render_progress.h"

// Makes SIGINT and SIGTERM stop the render from starting more pieces; the
// pieces running end on their own.
void CatchRenderInterrupts();
// True once the render has been told to stop.
bool RenderInterrupted();

class RenderJobs {
 public:
  // `entry` is ombrisk's own entry, which each child runs.
  RenderJobs(const RenderOptions& o, std::vector<Piece>& pieces, int (*entry)(int, char**));

  // Runs every piece to be drawn, then brings the outputs onto the disk;
  // false when the run could not begin.  A piece that fails is marked and
  // named in a message.
  bool Run();

  size_t rendered() const { return rendered_; }
  // Why the outputs may not have reached the disk, or "".
  const std::string& sync_failure() const { return sync_failure_; }

 private:
  struct Worker;
  bool StartWorker(Worker& worker, size_t number, const std::vector<Worker>& workers);
  [[noreturn]] void RunWorker(int socket, size_t number);
  void Done(size_t index, const std::string& failure);
  void Report(const Piece& p);
  void Sync(std::set<std::string> unfinished);

  const RenderOptions& options_;
  std::vector<Piece>& pieces_;
  int (*entry_)(int, char**);
  std::string settings_;
  std::string work_;
  int threads_ = 1;
  ProgressLine progress_;
  size_t done_ = 0;
  size_t rendered_ = 0;
  std::string sync_failure_;
};
