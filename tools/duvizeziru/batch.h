// Many conversions, each in a child process so one broken file cannot end the
// batch.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct BatchJob {
  std::string input;
  std::string output;
  bool overwrite = false;  // the user agreed to replace an existing output
};

struct BatchResult {
  bool started = false;  // false: the batch was stopped before its turn
  int exitCode = -1;   // the child's exit status; -1 when it died of a signal
  double seconds = 0;  // wall time of the child
  std::string errorText;  // the child's last error line, if any
};

// Default parallelism: each conversion already keeps more than one core busy
// (decoding threads, the encoder's own threads), so half the cores, at least 1.
int DefaultBatchJobs();

// Takes one line of a child's standard output: the job's index and the line
// without its newline.
using BatchLineSink = std::function<void(size_t job, const std::string& line)>;

// Runs `self globalArgs... convert -y|-n extraArgs... -- IN OUT` for every job,
// at most parallel at a time; children never ask. Results are in job order.
// With onLine, the children's standard output comes to it line by line (on
// the calling thread); without, it is thrown away.
// Once stopSignal holds a signal number, the running children get that
// signal (once), no new one starts, and the batch returns when they end.
std::vector<BatchResult> RunBatch(const std::string& self, const std::vector<std::string>& globalArgs,
                                  const std::vector<BatchJob>& jobs,
                                  const std::vector<std::string>& extraArgs, int parallel,
                                  const std::atomic<int>& stopSignal,
                                  const BatchLineSink& onLine = nullptr);
