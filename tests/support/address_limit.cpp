/*
 * Forks a child that caps its own address space, and tells the parent how that child ended.
 * Because the cap is set after the fork, the test program keeps its own limits. The size is
 * measured after prepare has run, so what prepare maps does not use up the headroom.
 */
#include "support/address_limit.h"

#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long currentAddressSpace() {
  FILE* statm = fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  long pages = -1;
  if (fscanf(statm, "%ld", &pages) != 1) pages = -1;
  fclose(statm);
  return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

}  // namespace

bool ZeAddressLimitWorks() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

ZeChildOutcome ZeRunWithAddressLimit(const std::function<void()>& prepare,
                                     const std::function<int()>& body, long headroomBytes,
                                     int watchdogSeconds) {
  ZeChildOutcome outcome;
  // Output still buffered at the fork would otherwise be printed by both processes.
  fflush(nullptr);
  pid_t child = fork();
  if (child < 0) return outcome;
  if (child == 0) {
    prepare();
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(currentAddressSpace() + headroomBytes);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    int result = body();
    fflush(nullptr);
    // _exit skips the exit handlers and static destructors copied from the parent, which is why
    // the output is flushed by hand first.
    _exit(result);
  }
  int status = 0;
  for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
    // Each round sleeps 100 ms, so ten make a second: a limit of 5 kills the child at round 50.
    if (waited >= watchdogSeconds * 10) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      outcome.timedOut = true;
      return outcome;
    }
    struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  outcome.exited = WIFEXITED(status);
  if (outcome.exited) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}
