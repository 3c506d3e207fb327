/*
 * Holds the tool's help texts and prints them to the stream the caller picks. One table,
 * kCommands, feeds both views: PrintUsage lists its names and summaries, and PrintCommandHelp
 * looks one command up and adds its options. Option texts shared by several commands are separate
 * strings, joined only when printed. The texts are written by hand and nothing here ties them to
 * the option parsers, so a changed option must be changed in both places.
 */
#include "help.h"

#include <duvizeziru/core/version.h>

namespace {

// One row of the command table. A null options field marks a command whose text PrintCommandHelp
// puts together itself; it must not be read for such a row.
struct CommandHelp {
  const char* name;
  const char* synopsis;  // after the program's name
  const char* summary;
  const char* options;   // one option a line; "" when it takes none
};

// Shared by convert and batch. Descriptions start after 27 columns: "  --size WxH" takes 12 and 15
// spaces follow. An option too long for that puts its description on the next line. The last line
// needs its newline, since another block is joined directly behind.
const char kChoiceOptions[] =
    "  --size WxH               picture size from the profile's list\n"
    "  --frame-rate FPS         output frame rate, such as 25 or 29.97\n"
    "  --bitrate BPS            video bitrate from the profile's list\n"
    "  --audio-bitrate BPS      audio bitrate from the profile's list\n"
    "  --channels N             1, 2, or 6 (5.1) where the profile offers it\n"
    "                           (AC-3, AAC and FLAC profiles)\n"
    "  --sample-rate HZ         audio sample rate from the profile's list; FLAC, WAV\n"
    "                           and other lossless profiles keep the source's when\n"
    "                           they offer it, and its depth up to 24 bits\n"
    "  --quality highest|high|normal|low|lowest\n"
    "                           picks the bitrates by quality (with --quality-mode\n"
    "                           constant: the constant-quality value)\n"
    "  --quality-mode bitrate|constant\n"
    "                           constant: the video keeps one quality, not a bitrate\n"
    "                           (H.264, HEVC, VP8, VP9 and AV1 profiles)\n"
    "  --crf N                  constant quality N: H.264 0-51 (23 normal), HEVC 0-51\n"
    "                           (28), VP8 4-63, VP9 0-63 (32), AV1 1-63 (35);\n"
    "                           lower is better and larger\n"
    "  --speed fastest|fast|medium|slow|slowest\n"
    "                           the video encoder's preset (default: the profile's)\n"
    "  --bit-depth 8|10         samples of the video; HEVC, VP9 and AV1 keep a 10-bit\n"
    "                           source's 10 bits by default, H.264 is 8-bit unless asked\n"
    "  --deinterlace            rebuild interlaced pictures\n"
    "  --copy-video, --copy-audio\n"
    "                           write the source's stream as it is, without\n"
    "                           re-encoding (a cut then starts at a key frame)\n"
    "  --copy auto              copy each stream whose codec is the profile's and\n"
    "                           that no option changes; encode the others\n";

// Joined last for convert, batch and snapshot, so its closing remark on giving neither option ends
// the list. The usage text also offers -y and -n before the command.
const char kOverwriteOptions[] =
    "  -y, --overwrite          replace an existing output without asking\n"
    "  -n, --no-overwrite       never replace one: the run is refused\n"
    "                           without either, a terminal asks; otherwise refused\n";

// Options for convert alone, put before the shared ones. What batch offers as well but in another
// form, such as --progress without its bar, has a text of its own in kBatchOptions, so a change to
// one may be due in the other.
const char kConvertOptions[] =
    "  --profile NAME           a catalogue profile (see `profiles`); without it, the\n"
    "                           default of OUT's extension (.mp4 mp4-h264-aac, .mkv\n"
    "                           mkv-h264-aac, .avi avi-xvid-mp3, .mpg, .dpg, .mp3 ...)\n"
    "  --profile-blob FILE      a profile stored with `profile save`\n"
    "  --audio-stream N         N counts the audio streams from 0, as `info` lists them\n"
    "  --subtitle-stream N      N counts the subtitle streams from 0 (default: the one\n"
    "                           marked default, else the first)\n"
    "  --subtitles soft|burn|none  soft (default): keep the subtitles as a track where\n"
    "                           OUT's container carries them (MKV: ASS, SubRip, DVD;\n"
    "                           MP4/MOV: mov_text; DVD/VOB/MPG: DVD); burn: draw them in\n"
    "  --burn-subtitles         the same as --subtitles burn\n"
    "  --subtitle-file FILE     subtitles from FILE (.srt .ass .ssa .vtt) instead of IN's\n"
    "                           own, soft or burnt as --subtitles says (one track per\n"
    "                           output); FILE's times count from IN's first picture\n"
    "  --subtitle-charset NAME  FILE's character set (default: found from the file:\n"
    "                           UTF-8, UTF-16 with or without its mark, else CP1252)\n"
    "  --start SECONDS          cut start, exact to the frame\n"
    "  --duration SECONDS       cut length\n"
    "  --title N                a DVD's title N, as `info` lists them (default: the\n"
    "                           main, longest title)\n"
    "  --chapters A-B           only the title's chapters A to B (or one: A)\n"
    "  --progress bar|json|none a bar on a terminal by default; json: one event a line\n"
    "                           on standard output\n";

// Comes before the shared blocks in batch's help. The profile is required here, while convert can
// take a default from the extension of OUT; batch is given a folder and has no such name to go by.
const char kBatchOptions[] =
    "  --profile NAME | --profile-blob FILE   the profile of every output (required)\n"
    "  --output-dir DIR         where the outputs go (made when missing)\n"
    "  --jobs N                 conversions at a time (default: half the cores)\n"
    "  --progress json|none     json: every file's events (with a \"file\" key) and the\n"
    "                           batch's own, on standard output\n";

// The order here is the order of the usage list. A row with nullptr for its options needs a branch
// of its own in PrintCommandHelp, as convert and batch have; the general branch would build a
// std::string from the null pointer, which is undefined. A command without options takes ""
// instead, as decode does.
const CommandHelp kCommands[] = {
    {"info", "info FILE [--json]",
     "streams, codecs, sizes, rates and lengths of a file; a DVD's titles",
     "  --json                   one JSON object on standard output\n"},
    {"convert", "convert IN OUT [OPTIONS]", "convert one file; OUT's extension names the container",
     nullptr},
    {"batch", "batch --profile NAME --output-dir DIR [--jobs N] [OPTIONS] IN...",
     "convert many files, each in a process of its own", nullptr},
    {"snapshot", "snapshot IN OUT.png|OUT.jpg [--at SECONDS]",
     "save one picture; OUT's extension names the format (.png, .jpg, .jpeg)",
     "  --at SECONDS             the picture shown then (default: a picture chosen as\n"
     "                           the thumbnail)\n"},
    {"decode", "decode IN", "decode every chosen stream, report counts and speed", ""},
    {"profiles", "profiles [--json]", "the output profiles, and which cannot run here",
     "  --json                   one JSON object on standard output\n"},
    {"profile", "profile save NAME FILE | profile show FILE [--json]",
     "store a catalogue profile as a blob, or tell what a blob holds",
     "  --json                   (show) one JSON object on standard output\n"},
    {"formats", "formats [--json]", "the input file types, by kind",
     "  --json                   one JSON object on standard output\n"},
};

// Compares whole names and their case, so "profile" does not find "profiles" and a shortened name
// finds nothing. The result points into the constant table and stays valid for the whole run; it
// is null for an unknown name.
const CommandHelp* findCommand(const std::string& name) {
  for (const CommandHelp& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace

void PrintUsage(FILE* out) {
  // This text is itself the format string, as is the closing one below, so a percent sign added to
  // either must be doubled. The command texts are passed through %s and may hold one as it is.
  fprintf(out,
          "usage: duvizeziru [-v] [--catalogue FILE] COMMAND [ARGS]\n"
          "       duvizeziru --version | --help | COMMAND --help\n"
          "\n"
          "  -v, --verbose            the library's own messages too; twice, FFmpeg's errors too\n"
          "  --catalogue FILE         another profile catalogue than the installed one\n"
          "  -y, -n                   --overwrite, --no-overwrite for the command\n"
          "\n"
          "commands:\n");
  // Names are padded to 10 columns. A longer name would not be cut but would push its summary out
  // of line.
  for (const CommandHelp& c : kCommands) fprintf(out, "  %-10s %s\n", c.name, c.summary);
  // These numbers repeat the statuses in commands.h and must change with them: 130 is 128 + 2 for
  // Ctrl-C, 143 is 128 + 15 for SIGTERM.
  fprintf(out,
          "\n"
          "`--` ends the options: names after it are files, even when they start with '-'.\n"
          "Exit status: 0 done, 1 failed, 2 bad command line, 130 Ctrl-C, 143 SIGTERM.\n");
}

// Finds the row, prints synopsis and summary, then the options gathered into one string. For an
// unknown command nothing is written, which leaves the message to the caller.
bool PrintCommandHelp(const std::string& command, FILE* out) {
  const CommandHelp* c = findCommand(command);
  if (!c) return false;
  fprintf(out, "usage: duvizeziru %s\n\n%s\n", c->synopsis, c->summary);
  std::string options;
  // The first block is made a std::string because two character arrays cannot be added. The three
  // names tested here must match those in kCommands: a renamed convert or batch would fall to the
  // last branch with its null options.
  if (command == "convert") options = std::string(kConvertOptions) + kChoiceOptions + kOverwriteOptions;
  else if (command == "batch") options = std::string(kBatchOptions) + kChoiceOptions + kOverwriteOptions;
  else if (command == "snapshot") options = std::string(c->options) + kOverwriteOptions;
  else options = c->options;
  // An empty text drops the heading too, so "decode" ends after its summary.
  if (!options.empty()) fprintf(out, "\noptions:\n%s", options.c_str());
  return true;
}

// The first version is fixed when the tool is compiled, while the other two are asked of the
// library at run time. With a shared library the first two can therefore differ, which tells that
// tool and library come from different builds.
void PrintVersion(FILE* out) {
  fprintf(out, "duvizeziru %s\nlibduvizeziru %s\n%s\n", DUVIZEZIRU_VERSION_STRING, ZeGetVersionString(),
          ZeGetFFmpegVersionString());
}
