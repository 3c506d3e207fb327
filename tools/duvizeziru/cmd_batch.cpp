/*
 * Converts many inputs into one output folder by starting this same program once per file and
 * summing up how each ended. CmdBatch reads the options and chooses the profile, then
 * distinctOutputs and planJobs settle the output names and overwrite questions before a child
 * starts. Jobs planned as Run go to RunBatch, and FileEvents passes the children's JSON lines on
 * with the file they belong to. Job numbers count positions in that run list, not in the inputs,
 * so the closing loop must walk the plan in the same order the list was filled.
 */
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "batch.h"
#include "commands.h"
#include "options.h"
#include "overwrite_prompt.h"
#include "profile_source.h"
#include "progress.h"

namespace {

// Taken by value because the trailing slashes are cut off first: "/media/FILM/" gives "FILM", and
// a name without a slash comes back whole.
std::string lastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A disc's VIDEO_TS folder (or its VIDEO_TS.IFO) is named after the folder
// or disc that holds it.
std::string discName(const std::string& path) {
  // The comparison ignores case, since discs are mounted with either spelling.
  std::string name = lastComponent(path);
  if (strcasecmp(name.c_str(), "VIDEO_TS") != 0 && strcasecmp(name.c_str(), "VIDEO_TS.IFO") != 0) return name;
  // Each call drops one component, so "/media/FILM/VIDEO_TS/VIDEO_TS.IFO" goes to
  // "/media/FILM/VIDEO_TS", then to "/media/FILM", and ends as "FILM". A bare "VIDEO_TS" has no
  // parent to ask and becomes "disc".
  std::string trimmed = path.substr(0, path.find_last_not_of('/') + 1);
  size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? "disc" : discName(trimmed.substr(0, slash));
}

// Cuts the last extension only: "a.b.avi" gives "a.b". A dot in first place starts a hidden name,
// so ".film" stays whole.
std::string baseName(const std::string& path) {
  std::string name = discName(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// One output name per input: a name already given to an earlier input gets
// " (2)", " (3)" ... before its extension, so no two jobs share a file.
std::vector<std::string> distinctOutputs(const std::string& dir, const std::vector<std::string>& inputs,
                                         const std::string& ext) {
  std::vector<std::string> outputs;
  // Holds the numbered names too, so a made-up name cannot collide with a later input. With
  // ".mp4", the inputs x.avi, x.mkv and "x (2).avi" give "x.mp4", "x (2).mp4" and "x (2) (2).mp4".
  std::set<std::string> taken;
  for (const std::string& in : inputs) {
    std::string stem = dir + "/" + baseName(in);
    std::string out = stem + ext;
    for (int n = 2; taken.count(out); ++n) out = stem + " (" + std::to_string(n) + ")" + ext;
    taken.insert(out);
    outputs.push_back(out);
  }
  return outputs;
}

// Skip is an existing file the user keeps; Refuse counts as a failure in the summary and the exit
// status.
enum class JobPlan { Run, Skip, Refuse };

struct PlannedJob {
  BatchJob job;
  JobPlan plan = JobPlan::Run;
  std::string reason;  // why it is skipped or refused
};

// Settles every output before any job starts: an output that is an input of
// the batch or a folder is refused, an existing one asked about once.
std::vector<PlannedJob> planJobs(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                 OverwritePolicy policy) {
  std::vector<PlannedJob> planned;
  for (size_t i = 0; i < inputs.size(); ++i) {
    PlannedJob p;
    p.job = {inputs[i], outputs[i]};
    // The check comes before the question, so nobody is asked about replacing a file that would be
    // refused anyway.
    CZeOutputTarget target(outputs[i]);
    if (!target.check(inputs, p.reason)) {
      p.plan = JobPlan::Refuse;
    } else if (target.exists()) {
      // After a stop no more questions are asked: the remaining existing files count as kept, and
      // CmdBatch gives up before it uses the plan.
      OverwriteAnswer answer = g_stopConversion.load() ? OverwriteAnswer::Keep : SettleOverwrite(outputs[i], policy);
      p.job.overwrite = answer == OverwriteAnswer::Replace;
      if (!p.job.overwrite) {
        // Only a plain Keep is a skip; an answer that is neither Replace nor Keep refuses the
        // file.
        p.plan = answer == OverwriteAnswer::Keep ? JobPlan::Skip : JobPlan::Refuse;
        p.reason = KeptMessage(outputs[i], answer);
      }
    }
    // Jobs that will not run are kept as well, so the plan has one entry per input for the
    // summary.
    planned.push_back(p);
  }
  return planned;
}

const char* const kNotStarted = "not started: the batch was stopped";

// The JSON events of each file: the children's own, with the file they are
// about, and a done event for every file that did not send one.
class FileEvents {
public:
  // The job list is held by reference and m_done is sized from it once, so the list must outlive
  // this object and keep its length.
  FileEvents(bool enabled, const std::vector<BatchJob>& jobs)
      : m_enabled(enabled), m_jobs(jobs), m_done(jobs.size(), false) {}

  // The sink captures this object, so it must live until RunBatch returns.
  BatchLineSink sink() {
    return [this](size_t job, const std::string& line) { pass(job, line); };
  }

  // A done event for a file whose child ended without one.
  void finish(size_t job, const BatchResult& result) {
    // A child that sent its own done event is left alone, which keeps it to one done event per
    // file.
    if (!m_enabled || m_done[job]) return;
    std::string error = !result.started ? kNotStarted : result.errorText.empty() ? "conversion failed" : result.errorText;
    send(m_jobs[job], {{"event", "done"}, {"ok", false}, {"exit_status", result.exitCode}, {"error", error}});
  }

  // The done event of a file that never ran: refused, or skipped (kept).
  void notRun(const BatchJob& job, bool skipped, const std::string& reason) {
    // These jobs are not in the run list and have no job number, so the job itself is passed in.
    if (!m_enabled) return;
    send(job, {{"event", "done"}, {"ok", false}, {"exit_status", kExitFailed}, {"error", reason},
               {"skipped", skipped}});
  }

private:
  void pass(size_t job, const std::string& line) {
    // The false argument turns off exceptions: a line that is not JSON comes back as discarded and
    // is dropped, as is JSON that is not an object.
    nlohmann::ordered_json event = nlohmann::ordered_json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_object()) return;
    if (event.value("event", "") == "done") m_done[job] = true;
    send(m_jobs[job], event);
  }

  static void send(const BatchJob& job, const nlohmann::ordered_json& event) {
    // The ordered type keeps insertion order, so file and output lead each event, followed by the
    // child's own fields.
    nlohmann::ordered_json tagged = {{"file", job.input}, {"output", job.output}};
    for (auto& item : event.items()) tagged[item.key()] = item.value();
    EmitJsonEvent(tagged);
  }

  bool m_enabled;
  const std::vector<BatchJob>& m_jobs;
  std::vector<bool> m_done;
};

std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

int CmdBatch(CommandContext& c) {
  const std::set<std::string> valued = {"--profile", "--profile-blob", "--output-dir", "--jobs", "--size",
                                        "--bitrate", "--audio-bitrate", "--quality", "--frame-rate", "--progress",
                                        "--crf", "--quality-mode", "--channels", "--sample-rate",
                                        "--speed", "--bit-depth", "--copy"};
  CliOptions o(c.argc, c.argv, c.first, valued,
               {"--deinterlace", "-y", "--overwrite", "-n", "--no-overwrite", "--copy-video", "--copy-audio"});
  std::string progress = o.get("--progress", "none");
  RunEvents overall(progress == "json");
  // Every early exit goes through here, so the message and the closing done event carry the same
  // status.
  auto fail = [&overall](int status, const std::string& message) {
    Fail(status, message);
    overall.done(status, message, nlohmann::json::object());
    return status;
  };
  if (!o.ok()) return fail(kExitUsage, o.error());
  if (progress != "json" && progress != "none") return fail(kExitUsage, "batch --progress is json or none");
  if (o.positional().empty() || !o.has("--output-dir"))
    return fail(kExitUsage, "usage: duvizeziru batch --profile NAME --output-dir DIR [--jobs N] IN...");
  long long jobs = DefaultBatchJobs();
  if (!o.getInt("--jobs", jobs) || jobs < 1) return fail(kExitUsage, "--jobs wants a number above 0");
  std::string error;
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return fail(kExitUsage, error);

  // There is no single output name to derive a profile from, hence the empty one.
  ChosenProfile chosen = ChooseProfile(o, c, "");
  overall.note({{"files", o.positional().size()}, {"output_dir", o.get("--output-dir")},
                {"profile", chosen.name.empty() ? nlohmann::json() : nlohmann::json(chosen.name)}});
  overall.start();
  // Tested after start(), so a failed choice still sends its start before its done. The first
  // extension of the chosen profile then names every output, so its list must not be empty.
  if (!chosen.profile) return fail(chosen.status, chosen.error);
  const std::string& ext = chosen.extensions.front();
  std::string dir = withoutTrailingSlashes(o.get("--output-dir"));
  struct stat st;
  // A folder that does not exist yet passes here; only an existing non-folder is refused, before
  // any overwrite question.
  if (stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    return fail(kExitFailed, "cannot use the output folder " + dir + ": it is not a folder");

  const std::vector<std::string>& inputs = o.positional();
  std::vector<PlannedJob> planned = planJobs(inputs, distinctOutputs(dir, inputs, ext), policy);
  if (g_stopConversion.load()) return fail(InterruptedStatus(), "interrupted before any conversion started");
  std::vector<BatchJob> list;
  for (const PlannedJob& p : planned)
    if (p.plan == JobPlan::Run) list.push_back(p.job);
  // The folder is made only when something will run, so a batch that is all skips leaves no empty
  // folder.
  if (!list.empty()) {
    // The result is ignored because mkdir also fails when the folder exists; the stat after it
    // decides. Only the last component is made, so a missing parent ends in the refusal.
    mkdir(dir.c_str(), 0755);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return fail(kExitFailed, "cannot use the output folder " + dir);
  }

  // Options repeated to each child. The overwrite flags are left out, since each job carries its
  // settled answer in its overwrite field.
  std::vector<std::string> extra = {"--progress", progress};
  for (const char* name : {"--profile", "--profile-blob", "--size", "--bitrate", "--audio-bitrate",
                           "--quality", "--frame-rate", "--crf", "--quality-mode", "--channels",
                           "--sample-rate", "--speed", "--bit-depth", "--copy"}) {
    if (o.has(name)) extra.insert(extra.end(), {name, o.get(name)});
  }
  for (const char* name : {"--deinterlace", "--copy-video", "--copy-audio"})
    if (o.has(name)) extra.push_back(name);

  std::vector<std::string> global = {"--catalogue", c.cataloguePath};
  FileEvents files(overall.enabled(), list);
  std::vector<BatchResult> results =
      RunBatch("/proc/self/exe", global, list, extra, static_cast<int>(jobs), g_stopSignal,
               overall.enabled() ? files.sink() : BatchLineSink());
  int failed = 0, skipped = 0, stopped = 0;
  // Index into results, which holds entries for the run jobs only; it moves on only when a Run
  // entry is met.
  size_t ran = 0;
  // Standard output carries the JSON events when they are asked for.
  FILE* summary = overall.enabled() ? stderr : stdout;
  for (const PlannedJob& p : planned) {
    const char* in = p.job.input.c_str();
    const char* out = p.job.output.c_str();
    if (p.plan != JobPlan::Run) {
      bool skip = p.plan == JobPlan::Skip;
      (skip ? skipped : failed) += 1;
      fprintf(summary, "%s %s -> %s: %s\n", skip ? "skipped" : "FAILED ", in, out, p.reason.c_str());
      files.notRun(p.job, skip, p.reason);
      continue;
    }
    files.finish(ran, results[ran]);
    const BatchResult& r = results[ran++];
    // Both the signal and the status are needed: a child that ends with the interrupted status
    // while no stop was asked for counts as failed.
    if (!r.started || (g_stopSignal.load() && r.exitCode == InterruptedStatus())) {
      ++stopped;
      fprintf(summary, "stopped %s -> %s: %s\n", in, out, r.started ? r.errorText.c_str() : kNotStarted);
    } else if (r.exitCode == 0) {
      fprintf(summary, "ok      %s -> %s (%.1f s)\n", in, out, r.seconds);
    } else {
      ++failed;
      fprintf(summary, "FAILED  %s -> %s: %s\n", in, out,
              r.errorText.empty() ? "conversion failed" : r.errorText.c_str());
    }
  }
  // What is left over: 10 planned with 1 failed, 2 skipped and 1 stopped makes 6 converted.
  size_t converted = planned.size() - failed - skipped - stopped;
  fprintf(summary, "%zu converted, %d failed", converted, failed);
  if (skipped) fprintf(summary, ", %d skipped", skipped);
  if (stopped) fprintf(summary, ", %d stopped", stopped);
  fprintf(summary, "\n");
  // A stop outranks failures, and skipped files alone still end in kExitOk.
  int status = g_stopSignal.load() ? InterruptedStatus() : failed ? kExitFailed : kExitOk;
  overall.done(status, std::to_string(failed) + " of " + std::to_string(planned.size()) + " files failed",
               {{"converted", converted}, {"failed", failed}, {"skipped", skipped}});
  return status;
}
