// Where a conversion's profile comes from: the catalogue or a blob file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"

class CZeMuxerContext;

// Reads a profile blob written by `profile save` (or by any host).
std::unique_ptr<CZeMuxerContext> LoadProfileBlob(const std::string& path, std::string& error);

// A conversion's profile and the extensions its container takes.
struct ChosenProfile {
  std::unique_ptr<CZeMuxerContext> profile;  // null when it cannot be had
  std::string name;                          // catalogue name or blob path ("" if none)
  std::vector<std::string> extensions;       // ".mp4", first the one batch outputs get
  int status = 0;                            // on failure: kExitUsage or kExitFailed
  std::string error;                         // on failure
};

// --profile NAME, --profile-blob FILE, or else the default profile of
// outputPath's extension. A chosen profile refuses an output whose extension
// its container does not take (a name without one is taken as it is).
// outputPath "" (batch) skips the extension and needs a profile chosen.
ChosenProfile ChooseProfile(const CliOptions& options, const CommandContext& context,
                            const std::string& outputPath);

