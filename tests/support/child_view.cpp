/*
 * Carries a string from a forked child to its parent through a pipe, which is emptied before the
 * child is reaped so that a long text cannot block it.
 */
#include "support/child_view.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ZeChildView(const std::function<std::string()>& body, unsigned watchdogSeconds, int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(watchdogSeconds);
    std::string view = body();
    ssize_t written = write(fds[1], view.data(), view.size());
    _exit(written == static_cast<ssize_t>(view.size()) ? 0 : 1);
  }
  // While the parent held this end open, read would never report end of file.
  close(fds[1]);
  std::string view;
  char buffer[256];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) view.append(buffer, n);
  close(fds[0]);
  waitpid(child, status, 0);
  return view;
}
