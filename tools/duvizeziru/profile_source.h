// Where a conversion's profile comes from: the catalogue or a blob file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue.h"
#include "commands.h"
#include "options.h"

class CZeMuxerContext;

// Reads a profile blob written by `profile save` (or by any host).
std::unique_ptr<CZeMuxerContext> LoadProfileBlob(const std::string& path, std::string& error);

// --profile NAME (default mp4-h264-aac) or --profile-blob FILE. Null with an
// error naming the known profiles when it cannot be had.
std::unique_ptr<CZeMuxerContext> ProfileFromOptions(const CliOptions& options,
                                                    const CommandContext& context,
                                                    std::string& error);

// The names of the catalogue's audio-only profiles, comma separated.
std::string AudioProfileNames(const CommandContext& context);
// The catalogue's profile names, comma separated.
std::string ProfileNames(const std::vector<CatalogueProfile>& profiles);
