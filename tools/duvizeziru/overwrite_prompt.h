// Whether a command may replace an output that exists: -y, -n, or the
// user's answer on a terminal. The library keeps every other rule of where
// an output is written (CZeOutputTarget).
#pragma once

#include <string>
#include <vector>

#include <duvizeziru/conversion/output_target.h>

class CliOptions;
struct CommandContext;

enum class OverwritePolicy { Ask, Always, Never };

// What may happen to an output that exists already.
enum class OverwriteAnswer { Replace, Keep, NobodyToAsk };

// -y/--overwrite or -n/--no-overwrite, after the command or before it;
// false (with error) when both are given.
bool ReadOverwritePolicy(const CliOptions& options, const CommandContext& context,
                         OverwritePolicy& policy, std::string& error);

// Always and Never answer themselves; Ask asks on a terminal
// ("Overwrite 'x'? [y/N]") and never reads a standard input that is not one.
// Ctrl-C while asking answers Keep (g_stopConversion tells it apart).
OverwriteAnswer SettleOverwrite(const std::string& path, OverwritePolicy policy);

// The message for an existing output that is kept.
std::string KeptMessage(const std::string& path, OverwriteAnswer answer);

// target.check(), then for an existing file SettleOverwrite(); false with
// error when the output may not be written.
bool AdmitOutput(const CZeOutputTarget& target, const std::vector<std::string>& inputs, OverwritePolicy policy,
                 std::string& error);
