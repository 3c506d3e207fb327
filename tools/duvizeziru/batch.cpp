#include "batch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

struct Running {
  size_t job;
  int errFd;
  int outFd;         // -1 when the child's standard output is not read
  std::string err;
  std::string out;   // standard output not yet handed on: a partial line
  std::chrono::steady_clock::time_point start;
};

// The read end of a pipe, non-blocking, and the write end the child gets.
bool openPipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return true;
}

pid_t spawn(const std::string& self, const std::vector<std::string>& global, const BatchJob& job,
            const std::vector<std::string>& extra, bool readOutput, int& errFd, int& outFd) {
  int fds[2];
  int outFds[2] = {-1, -1};
  if (!openPipe(fds)) return -1;
  if (readOutput && !openPipe(outFds)) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  std::vector<std::string> args = {self};
  args.insert(args.end(), global.begin(), global.end());
  args.insert(args.end(), {"convert", job.overwrite ? "-y" : "-n"});
  args.insert(args.end(), extra.begin(), extra.end());
  // Names go last, after "--": a file may be called "-x.mp4".
  args.insert(args.end(), {"--", job.input, job.output});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
    }
    if (outFds[1] >= 0) dup2(outFds[1], STDOUT_FILENO);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (outFds[1] >= 0) close(outFds[1]);
  if (pid < 0) {
    close(fds[0]);
    if (outFds[0] >= 0) close(outFds[0]);
    return -1;
  }
  errFd = fds[0];
  outFd = outFds[0];
  return pid;
}

// Hands on every whole line of the child's standard output; at its end
// (final), the last partial one too.
void passLines(Running& r, const BatchLineSink& onLine, bool final) {
  size_t from = 0;
  for (size_t eol; (eol = r.out.find('\n', from)) != std::string::npos; from = eol + 1)
    onLine(r.job, r.out.substr(from, eol - from));
  r.out.erase(0, from);
  if (final && !r.out.empty()) onLine(r.job, r.out);
  if (final) r.out.clear();
}

void drain(Running& r, const BatchLineSink& onLine, bool final = false) {
  char buf[4096];
  ssize_t n;
  while ((n = read(r.errFd, buf, sizeof(buf))) > 0) {
    r.err.append(buf, static_cast<size_t>(n));
    // Keep only the tail: the last error line is what the summary shows.
    if (r.err.size() > 65536) r.err.erase(0, r.err.size() - 8192);
  }
  if (r.outFd < 0) return;
  while ((n = read(r.outFd, buf, sizeof(buf))) > 0) r.out.append(buf, static_cast<size_t>(n));
  passLines(r, onLine, final);
}

std::string lastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  size_t start = text.find_last_of("\r\n", end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

int DefaultBatchJobs() {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  return cores > 1 ? static_cast<int>(cores / 2) : 1;
}

std::vector<BatchResult> RunBatch(const std::string& self, const std::vector<std::string>& globalArgs,
                                  const std::vector<BatchJob>& jobs,
                                  const std::vector<std::string>& extraArgs, int parallel,
                                  const std::atomic<int>& stopSignal, const BatchLineSink& onLine) {
  std::vector<BatchResult> results(jobs.size());
  std::map<pid_t, Running> running;
  size_t next = 0;
  bool forwarded = false;
  if (parallel < 1) parallel = 1;
  while ((next < jobs.size() && !stopSignal.load()) || !running.empty()) {
    // A signal sent to this process alone (SIGTERM from a service manager)
    // would leave the children converting: they get it too, and each
    // finishes its output the way it does on its own.
    if (int sig = stopSignal.load(); sig && !forwarded) {
      forwarded = true;
      for (auto& entry : running) kill(entry.first, sig);
    }
    while (next < jobs.size() && !stopSignal.load() && static_cast<int>(running.size()) < parallel) {
      results[next].started = true;
      int errFd = -1, outFd = -1;
      pid_t pid = spawn(self, globalArgs, jobs[next], extraArgs, static_cast<bool>(onLine), errFd, outFd);
      if (pid < 0) {
        results[next].errorText = "could not start a conversion process";
      } else {
        running[pid] = Running{next, errFd, outFd, "", "", std::chrono::steady_clock::now()};
      }
      ++next;
    }
    for (auto& entry : running) drain(entry.second, onLine);
    int status = 0;
    pid_t done = waitpid(-1, &status, WNOHANG);
    if (done <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    auto it = running.find(done);
    if (it == running.end()) continue;
    Running& r = it->second;
    drain(r, onLine, true);
    close(r.errFd);
    if (r.outFd >= 0) close(r.outFd);
    BatchResult& res = results[r.job];
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.start).count();
    if (WIFEXITED(status)) {
      res.exitCode = WEXITSTATUS(status);
    } else {
      res.exitCode = -1;
      res.errorText = std::string("conversion process died: ") + strsignal(WTERMSIG(status));
    }
    if (res.errorText.empty() && res.exitCode != 0) res.errorText = lastLine(r.err);
    running.erase(it);
  }
  return results;
}
