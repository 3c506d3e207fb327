/* A C host does a whole job through <duvizeziru/duvizeziru_c.h>: probes a
 * file, pulls pictures, takes a snapshot and converts a clip with a profile
 * from the catalogue that went through a blob. Built as C11 against the
 * shared library. Usage: c_api_probe_and_pull DATA_DIR OUT_DIR. Exit status
 * 0 when every check holds; each failed check is printed. */
/* popen, to have ffprobe read what was written. */
#define _POSIX_C_SOURCE 200809L

#include <duvizeziru/duvizeziru_c.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

static void join(char* out, size_t size, const char* folder, const char* name) {
  snprintf(out, size, "%s/%s", folder, name);
}

static int same_text(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

/* Streams, names and length of the file with two video streams. */
static void probe(const char* folder) {
  char path[4096];
  join(path, sizeof(path), folder, "decoder_\xc3\xbcn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9_\xe6\x96\x87\xe5\xad\x97.mkv");
  IZeDecoderInterface* d = ZeCreateDecoder(path);
  CHECK(d != NULL);
  if (!d) {
    fprintf(stderr, "open: %s\n", ZeGetLastErrorUtf8());
    return;
  }
  CHECK(ZeGetVideoStreamCount(d) == 2);
  CHECK(ZeGetAudioStreamCount(d) == 1);
  CHECK(ZeGetSubtitleStreamCount(d) == 0);
  CHECK(same_text(ZeGetVideoStreamNameUtf8(1, d), "video stream 2"));
  CHECK(same_text(ZeGetAudioStreamNameUtf8(0, d), "audio stream 1"));
  CHECK(same_text(ZeGetFilePathUtf8(d), path));
  CHECK(same_text(ZeGetFileNameUtf8(d), strrchr(path, '/') + 1));
  CHECK(same_text(ZeGetVideoCodecNameUtf8(d), "mpeg4"));
  /* 1.045 s, as ffprobe reads the container. */
  CHECK(ZeGetFileLength(d) >= 10000000LL && ZeGetFileLength(d) <= 10600000LL);
  CHECK(ZeGetDecoderDescriUtf8(d) != NULL && strstr(ZeGetDecoderDescriUtf8(d), "Audio Codec") != NULL);
  ZeDestroyDecoder(d);

  CHECK(ZeCreateDecoder("/no/such/file.mkv") == NULL);
  CHECK(strstr(ZeGetLastErrorUtf8(), "No such file") != NULL);
}

/* 50 pictures of the 96 x 64, 25 fps file, in order, then a snapshot. */
static void pull(const char* folder) {
  char path[4096];
  join(path, sizeof(path), folder, "decoding_gop.mkv");
  IZeDecoderInterface* d = ZeCreateDecoder(path);
  CHECK(d != NULL);
  if (!d) return;
  /* Nobody takes the audio here: turned off, it costs nothing. */
  ZeSetAudioStreamIndex(-1, d);
  CHECK(ZeAudioStreamValidate(d) == 0);
  CHECK(ZePullVideoFrame(0, d) == NULL); /* not started: nothing, at once */
  CHECK(ZeStartDecoder(d) == 1);
  int64_t first = ZE_NOPTS_VALUE, last = ZE_NOPTS_VALUE;
  int pulled = 0;
  while (pulled < 50) {
    CZeVideoFrame* frame = ZePullVideoFrame(5000, d);
    if (!frame) break;
    int64_t t = ZeGetVideoFrameTimestamp(frame);
    CHECK(t > last);
    CHECK(last == ZE_NOPTS_VALUE || t - last == ZeGetVideoFrameDuration(d));
    CHECK(ZeGetVideoFrameWidth(frame) == 96 && ZeGetVideoFrameHeight(frame) == 64);
    CHECK(ZeGetVideoFramePlaneCount(frame) == 3);
    CHECK(ZeGetFramePanelData(0, frame) != NULL && ZeGetFramePanelStrideline(0, frame) >= 96);
    if (first == ZE_NOPTS_VALUE) first = t;
    last = t;
    ZeReturnVideoFrame(frame);
    ++pulled;
  }
  CHECK(pulled == 50);
  CHECK(ZeIsVideoFinished(d) == 0);

  /* Between two starts, the picture shown is the earlier one. */
  int64_t shown = first + 70 * ZeGetVideoFrameDuration(d);
  CZeVideoFrame* snapshot = ZeGetPictureAt(shown + 10000, d);
  CHECK(snapshot != NULL);
  if (snapshot) {
    CHECK(ZeGetVideoFrameTimestamp(snapshot) == shown);
    int32_t size = ZeGetVideoFramePixelsSize(snapshot);
    CHECK(size == 96 * 64 * 3 / 2);
    uint8_t* pixels = malloc(size);
    CHECK(pixels && ZeCopyVideoFramePixels(pixels, size, snapshot) == size);
    free(pixels);
    ZeDestroyVideoFrame(snapshot);
  }
  ZeDestroyDecoder(d);
}

/* The default profile of an output path, from the library's catalogue,
 * stored as a blob and read back, as a host that keeps profiles does. */
static CZeMuxerContext* profile_for(const char* output) {
  const char* name = ZeGetDefaultProfileForPath(NULL, output);
  CHECK(name != NULL);
  char error[256] = "";
  void* built = name ? ZeCreateMuxerContextFromCatalogue(NULL, name, NULL, error, sizeof(error)) : NULL;
  CHECK(built != NULL);
  if (!built) {
    fprintf(stderr, "profile: %s\n", error);
    return NULL;
  }
  int32_t size = ZeSaveMuxerContextBlob(NULL, 0, built);
  uint8_t* blob = size > 0 ? malloc(size) : NULL;
  CHECK(blob && ZeSaveMuxerContextBlob(blob, size, built) == size);
  ZeDestroyMuxerContext(built);
  CZeMuxerContext* loaded = blob ? ZeLoadMuxerContextBlob(blob, size) : NULL;
  free(blob);
  CHECK(loaded != NULL);
  return loaded;
}

struct progress {
  int calls;
  double last;
};

static int32_t on_progress(void* user, double fraction, double secondsDone, double fps) {
  struct progress* p = user;
  CHECK(fraction >= p->last && fraction <= 1.0);
  CHECK(secondsDone >= 0 && fps >= 0);
  p->last = fraction;
  ++p->calls;
  return 1;
}

/* ffprobe's reading of a written file's length, in seconds; -1 on failure. */
static double probed_seconds(const char* path) {
  char command[8192];
  snprintf(command, sizeof(command),
           "ffprobe -v error -show_entries format=duration -of csv=p=0 '%s'", path);
  FILE* pipe = popen(command, "r");
  double seconds = -1;
  if (!pipe) return seconds;
  if (fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

/* Two seconds of the four-second file into an MP4. */
static void convert(const char* folder, const char* out) {
  char input[4096], output[4096];
  join(input, sizeof(input), folder, "decoding_gop.mkv");
  join(output, sizeof(output), out, "c_api_clip.mp4");
  remove(output);
  CZeMuxerContext* profile = profile_for(output);
  if (!profile) return;
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  options.profile = profile;
  options.durationSeconds = 2.0;
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  struct progress progress = {0, 0.0};
  int32_t status = ZeConvert(input, output, &options, on_progress, &progress, &result);
  CHECK(status == ZE_CONVERSION_OK);
  if (status != ZE_CONVERSION_OK) fprintf(stderr, "convert: %s\n", result.message);
  CHECK(result.status == status);
  CHECK(same_text(result.writtenPath, output));
  CHECK(result.pictures == 50);
  CHECK(progress.calls > 0 && progress.last > 0.99);
  double seconds = probed_seconds(output);
  CHECK(seconds > 1.95 && seconds < 2.1);
  ZeDestroyMuxerContext(profile);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DATA_DIR OUT_DIR\n", argv[0]);
    return 2;
  }
  ZeInitialiduVizezIru();
  probe(argv[1]);
  pull(argv[1]);
  convert(argv[1], argv[2]);
  ZeDeinitialiduVizezIru();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
