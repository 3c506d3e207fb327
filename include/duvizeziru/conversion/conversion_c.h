/* A whole conversion, and a probe, for hosts written in C or reaching the
 * library through a foreign-function interface: plain structs with
 * fixed-width fields, UTF-8 paths and texts, results into caller-owned
 * memory. A function that fails also leaves its reason in
 * ZeGetLastErrorUtf8() (<duvizeziru/api/last_error.h>) and clears it when
 * it starts. Compiles as C11 and as C++. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <duvizeziru/core/export.h>

ZE_EXTERN_C_BEGIN

/* How a job ended (ZeConversionResult.status and the return of the run
 * functions). */
enum {
  ZE_CONVERSION_OK = 0,
  ZE_CONVERSION_FAILED = 1,    /* the input, the output or an encoder let the job down */
  ZE_CONVERSION_CANCELLED = 2, /* stopped; a playable file is kept when anything was written */
  ZE_CONVERSION_REFUSED = 3    /* the request cannot be met: unknown profile, a choice not offered */
};

/* What happens to an output file that exists already. */
enum {
  ZE_OVERWRITE_REFUSE = 0,  /* the file stays and the job fails (the default) */
  ZE_OVERWRITE_REPLACE = 1, /* the finished output replaces it */
  ZE_OVERWRITE_RENAME = 2   /* the output goes to the first free "name (1).ext", "name (2).ext"... */
};

/* audioStream / subtitleStream: the job's own choice (the main audio
 * stream; the subtitle stream marked default, else the first). */
#define ZE_STREAM_AUTOMATIC (-1)

/* ZeConversionOptions.qualityMode: what the quality level chooses. */
enum {
  ZE_QUALITY_MODE_BITRATE = 0, /* a bitrate among the offered ones (the default) */
  ZE_QUALITY_MODE_CONSTANT = 1 /* a constant-quality value on the video codec's scale */
};

/* ZeConversionOptions.copyStreams: streams written from the source's
 * packets without re-encoding; ZE_COPY_AUTO copies each one whose codec is
 * the profile's and that no other option changes. */
enum {
  ZE_COPY_VIDEO = 1,
  ZE_COPY_AUDIO = 2,
  ZE_COPY_AUTO = 4
};

/* ZeConversionOptions.subtitles: what happens to the chosen subtitle stream
 * (or the subtitle file). */
enum {
  ZE_SUBTITLES_SOFT = 0, /* the default: kept as a track where the container can carry it: Matroska
                          * keeps ASS/SSA (with its styles) and SubRip, other text as SubRip and
                          * bitmaps as DVD subtitles; MP4/MOV get mov_text from any text; DVD/VOB/MPG
                          * DVD subtitles from bitmaps. Elsewhere it is left out, with a note. */
  ZE_SUBTITLES_BURN = 1, /* drawn into the pictures (as burnSubtitles non-zero) */
  ZE_SUBTITLES_NONE = 2  /* left out */
};

/* Every field's "not chosen" value is what ZeInitConversionOptions sets. */
typedef struct ZeConversionOptions {
  uint32_t structSize;       /* sizeof(ZeConversionOptions); fields past it take their defaults */
  const char* profileName;   /* a catalogue profile; NULL or "" = the default of the output's extension */
  void* profile;             /* a muxer context handle used instead of profileName; stays the caller's */
  const char* cataloguePath; /* NULL or "" = the library's catalogue */
  int32_t width;             /* picture size; 0 = the profile's */
  int32_t height;
  const char* frameRate;     /* a frame-rate entry's name or frames per second; NULL = the profile's */
  int64_t videoBitrate;      /* bits per second, one the profile offers; 0 = the profile's */
  int64_t audioBitrate;
  int32_t quality;           /* 0 highest .. 4 lowest, spread over the offered bitrates; -1 = none */
  int32_t audioStream;       /* index among the input's audio streams, or ZE_STREAM_AUTOMATIC */
  int32_t subtitleStream;    /* index among its subtitle streams, or ZE_STREAM_AUTOMATIC */
  int32_t burnSubtitles;     /* non-zero: draw the subtitle stream into the pictures */
  int32_t deinterlace;       /* non-zero: deinterlace the pictures */
  double startSeconds;       /* cut start; 0 = from the beginning */
  double durationSeconds;    /* cut length; below 0 = to the end */
  int32_t overwrite;         /* ZE_OVERWRITE_* */
  int32_t crf;               /* constant quality on the video codec's scale (H.264, HEVC 0..51, VP8 4..63, VP9 0..63, AV1 1..63); -1 = none */
  int32_t qualityMode;       /* ZE_QUALITY_MODE_*; any other value is ZE_QUALITY_MODE_BITRATE */
  int32_t channels;          /* audio channels, one the profile offers (1, 2, 6 = 5.1); 0 = the profile's */
  int32_t sampleRate;        /* audio sample rate in Hz, one the profile offers; 0 = the profile's */
  int32_t title;             /* a DVD-Video input's title, from 1; 0 = the main (longest) title */
  int32_t firstChapter;      /* the title's chapters first..last, from 1; 0 = its first / its last */
  int32_t lastChapter;
  int32_t speed;             /* the video encoder's speed, 0 fastest .. 4 slowest (as --speed); -1 = the profile's */
  int32_t bitDepth;          /* video samples, 8 or 10; 0 = 10 for a deeper source with HEVC, VP9 or AV1, else 8 */
  int32_t copyStreams;       /* ZE_COPY_* flags; 0 = encode every stream */
  int32_t subtitles;         /* ZE_SUBTITLES_*; burnSubtitles non-zero burns whatever this says */
  const char* subtitleFile;  /* .srt, .ass, .ssa or .vtt taken instead of the input's subtitle streams; NULL = none */
  const char* subtitleCharset; /* its character set, an iconv name; NULL or "" = found from the file (UTF-8 or
                                * UTF-16 after a byte-order mark, valid UTF-8, else CP1252) */
} ZeConversionOptions;

#define ZE_CONVERSION_MESSAGE_SIZE 1024
#define ZE_CONVERSION_NAME_SIZE 256
#define ZE_CONVERSION_PATH_SIZE 4096

/* Filled by the run functions. Texts are UTF-8, cut at a character when
 * longer than their buffer. */
typedef struct ZeConversionResult {
  uint32_t structSize;      /* set by the caller: sizeof(ZeConversionResult); nothing past it is written */
  int32_t status;           /* ZE_CONVERSION_* */
  double seconds;           /* output length */
  double secondsTotal;      /* what the job set out to write; 0 when unknown */
  int64_t pictures;
  int64_t audioSamples;     /* per channel */
  char message[ZE_CONVERSION_MESSAGE_SIZE];   /* one sentence for the user; "" when ok */
  char profileName[ZE_CONVERSION_NAME_SIZE];  /* the catalogue profile used; "" for a given one */
  char writtenPath[ZE_CONVERSION_PATH_SIZE];  /* the output kept ("" when none); with RENAME, the name chosen */
  char notes[ZE_CONVERSION_MESSAGE_SIZE];     /* what the user should know of a job that did not fail for
                                               * it (a subtitle track the container cannot carry), one
                                               * sentence a line; "" when none */
} ZeConversionResult;

/* Called on the thread running the job as pictures and sound are written,
 * and once more with the final figures. fraction: 0..1 of the output's
 * expected length (0 while it is unknown); fps: pictures written per second
 * of wall time. Returning 0 cancels (the file written so far is finished);
 * the final call's return is ignored. */
typedef int32_t (*ZeConversionProgressFn)(void* user, double fraction, double secondsDone, double fps);

/* The defaults: the output's default profile, the profile's own choices,
 * automatic streams, no cut, ZE_OVERWRITE_REFUSE. */
ZE_EXPORT void ZeInitConversionOptions(ZeConversionOptions* options);
/* Empties *result and sets its structSize. */
ZE_EXPORT void ZeInitConversionResult(ZeConversionResult* result);

/* Converts inputPath into outputPath and returns the status it also puts
 * in *result (result may be NULL; options NULL takes the defaults; progress
 * may be NULL). Blocks until the job ends. */
ZE_EXPORT int32_t ZeConvert(const char* inputPath, const char* outputPath, const ZeConversionOptions* options,
                            ZeConversionProgressFn progress, void* user, ZeConversionResult* result);

/* A job that another thread (or a signal handler) can stop while it runs. */
typedef struct ZeConversionJob ZeConversionJob;

/* NULL when a path is NULL or memory runs out. */
ZE_EXPORT ZeConversionJob* ZeCreateConversionJob(const char* inputPath, const char* outputPath);
/* Runs the job as ZeConvert does; a job runs once (a second run is
 * ZE_CONVERSION_REFUSED). */
ZE_EXPORT int32_t ZeRunConversionJob(ZeConversionJob* job, const ZeConversionOptions* options,
                                     ZeConversionProgressFn progress, void* user, ZeConversionResult* result);
/* Asks the job to stop, before or while it runs; async-signal-safe. */
ZE_EXPORT void ZeStopConversionJob(ZeConversionJob* job);
/* Not while the job runs. NULL does nothing. */
ZE_EXPORT void ZeDestroyConversionJob(ZeConversionJob* job);

/* What `duvizeziru info --json` prints for path: a NUL-terminated UTF-8
 * JSON text the caller frees with ZeFreeText. NULL when the file cannot be
 * read, with the reason in error (when error is not NULL and errorSize > 0). */
ZE_EXPORT char* ZeProbeJson(const char* path, char* error, size_t errorSize);
/* Frees a text the library gave the caller; NULL does nothing. */
ZE_EXPORT void ZeFreeText(char* text);

ZE_EXTERN_C_END
