/*
 * Settles whether an existing output may be replaced, from the options or from an answer typed on
 * the terminal. ReadOverwritePolicy() turns the options into a policy, and AdmitOutput() applies
 * it after the target's own checks, asking through SettleOverwrite() only when a file is there. A
 * refusal comes back as false with a message for the user.
 */
#include "overwrite_prompt.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include "commands.h"
#include "options.h"

bool ReadOverwritePolicy(const CliOptions& o, const CommandContext& c, OverwritePolicy& policy,
                         std::string& error) {
  bool yes = c.overwriteYes || o.has("-y") || o.has("--overwrite");
  bool no = c.overwriteNo || o.has("-n") || o.has("--no-overwrite");
  if (yes && no) {
    error = "-y (--overwrite) and -n (--no-overwrite) cannot go together";
    return false;
  }
  policy = yes ? OverwritePolicy::Always : no ? OverwritePolicy::Never : OverwritePolicy::Ask;
  return true;
}

OverwriteAnswer SettleOverwrite(const std::string& path, OverwritePolicy policy) {
  if (policy == OverwritePolicy::Always) return OverwriteAnswer::Replace;
  if (policy == OverwritePolicy::Never) return OverwriteAnswer::Keep;
  if (!isatty(STDIN_FILENO)) return OverwriteAnswer::NobodyToAsk;
  fprintf(stderr, "Overwrite '%s'? [y/N] ", path.c_str());
  fflush(stderr);
  // Waits in slices so that Ctrl-C, which does not break a read, still ends
  // the question.
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int ready = poll(&in, 1, 200);
    // Tested after each slice of at most 200 ms, and before the input, so a stop request wins over
    // an answer typed at the same moment.
    if (g_stopConversion.load()) {
      fputc('\n', stderr);
      return OverwriteAnswer::Keep;
    }
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return OverwriteAnswer::Keep;
  }
  char line[64];
  if (!fgets(line, sizeof(line), stdin)) return OverwriteAnswer::Keep;
  // Only the first character counts: "yes" replaces, while an empty line keeps the file.
  return line[0] == 'y' || line[0] == 'Y' ? OverwriteAnswer::Replace : OverwriteAnswer::Keep;
}

std::string KeptMessage(const std::string& path, OverwriteAnswer answer) {
  if (answer == OverwriteAnswer::NobodyToAsk)
    return "'" + path + "' already exists; give -y (--overwrite) to replace it";
  return ZeOutputExistsMessage(path);
}

bool AdmitOutput(const CZeOutputTarget& target, const std::vector<std::string>& inputs, OverwritePolicy policy,
                 std::string& error) {
  // Comes first so that the user is not asked about an output that would be refused anyway.
  if (!target.check(inputs, error)) return false;
  if (!target.exists()) return true;
  OverwriteAnswer answer = SettleOverwrite(target.path(), policy);
  if (answer == OverwriteAnswer::Replace) return true;
  error = KeptMessage(target.path(), answer);
  return false;
}
