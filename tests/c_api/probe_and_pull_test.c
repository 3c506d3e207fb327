/* A C host does a whole job through <duvizeziru/duvizeziru_c.h>: probes a
 * file, pulls pictures and takes a snapshot. Built as C11 against the shared
 * library. Usage: c_api_probe_and_pull DATA_DIR. Exit status 0 when every
 * check holds; each failed check is printed. */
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

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  ZeInitialiduVizezIru();
  probe(argv[1]);
  pull(argv[1]);
  ZeDeinitialiduVizezIru();
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
