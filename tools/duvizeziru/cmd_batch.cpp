#include <stdio.h>
#include <sys/stat.h>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "batch.h"
#include "commands.h"
#include "options.h"
#include "profile_source.h"

namespace {

std::string baseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

int CmdBatch(CommandContext& c) {
  const std::set<std::string> valued = {"--profile", "--profile-blob", "--output-dir", "--jobs",
                                        "--size", "--bitrate", "--audio-bitrate", "--quality", "--frame-rate"};
  CliOptions o(c.argc, c.argv, c.first, valued, {"--deinterlace"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().empty() || !o.has("--output-dir"))
    return Fail(kExitUsage, "usage: duvizeziru batch --profile NAME --output-dir DIR [--jobs N] IN...");
  long long jobs = DefaultBatchJobs();
  if (!o.getInt("--jobs", jobs) || jobs < 1) return Fail(kExitUsage, "--jobs wants a number above 0");

  ChosenProfile chosen = ChooseProfile(o, c, "");
  if (!chosen.profile) return Fail(chosen.status, chosen.error);
  const std::string& ext = chosen.extensions.front();
  std::string dir = o.get("--output-dir");
  mkdir(dir.c_str(), 0755);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Fail(kExitFailed, "cannot use the output folder " + dir);

  std::vector<BatchJob> list;
  for (const std::string& in : o.positional()) list.push_back({in, dir + "/" + baseName(in) + ext});
  std::vector<std::string> extra = {"--progress", "none"};
  for (const char* name : {"--profile", "--profile-blob", "--size", "--bitrate", "--audio-bitrate",
                           "--quality", "--frame-rate"}) {
    if (o.has(name)) extra.insert(extra.end(), {name, o.get(name)});
  }
  if (o.has("--deinterlace")) extra.push_back("--deinterlace");

  std::vector<std::string> global = {"--catalogue", c.cataloguePath};
  std::vector<BatchResult> results =
      RunBatch("/proc/self/exe", global, list, extra, static_cast<int>(jobs));
  int failed = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const BatchResult& r = results[i];
    if (r.exitCode == 0) {
      printf("ok      %s -> %s (%.1f s)\n", list[i].input.c_str(), list[i].output.c_str(), r.seconds);
    } else {
      ++failed;
      printf("FAILED  %s: %s\n", list[i].input.c_str(),
             r.errorText.empty() ? "conversion failed" : r.errorText.c_str());
    }
  }
  printf("%zu converted, %d failed\n", list.size() - failed, failed);
  return failed ? kExitFailed : kExitOk;
}
