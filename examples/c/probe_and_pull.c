/* A small C host: describes a media file, reads its first pictures and
 * audio, and saves the picture shown at a time as a PPM image.
 *
 *   probe_and_pull FILE [SECONDS OUT.ppm]
 */
#include <duvizeziru/duvizeziru_c.h>

#include <stdio.h>
#include <stdlib.h>

static void describe(IZeDecoderInterface* d) {
  printf("file: %s\n", ZeGetFileNameUtf8(d));
  printf("length: %.3f s\n", (double)ZeGetFileLength(d) / ZE_TIME_UNITS_PER_SECOND);
  for (int i = 0; i < ZeGetVideoStreamCount(d); ++i) printf("  %s\n", ZeGetVideoStreamNameUtf8(i, d));
  for (int i = 0; i < ZeGetAudioStreamCount(d); ++i) printf("  %s\n", ZeGetAudioStreamNameUtf8(i, d));
  for (int i = 0; i < ZeGetSubtitleStreamCount(d); ++i)
    printf("  %s\n", ZeGetSubtitleStreamNameUtf8(i, d));
  if (ZeVideoStreamValidate(d))
    printf("video: %s %dx%d at %.3f fps\n", ZeGetVideoCodecNameUtf8(d), ZeGetVideoCodecWidth(d),
           ZeGetVideoCodecHeight(d), ZeGetVideoFrameRate(d));
  if (ZeAudioStreamValidate(d))
    printf("audio: %s %d Hz, %d channels\n", ZeGetAudioCodecNameUtf8(d), ZeGetAudioSampleRate(d),
           ZeGetAudioSampleChannel(d));
}

/* Takes the first pictures and audio blocks in turn, giving each back. */
static void pull_some(IZeDecoderInterface* d) {
  int pictures = 0;
  long long samples = 0;
  while (pictures < 10 && !ZeIsVideoFinished(d)) {
    CZeVideoFrame* picture = ZePullVideoFrame(1000, d);
    if (picture) {
      printf("picture at %.3f s: %dx%d\n", (double)ZeGetVideoFrameTimestamp(picture) / ZE_TIME_UNITS_PER_SECOND,
             ZeGetVideoFrameWidth(picture), ZeGetVideoFrameHeight(picture));
      ZeReturnVideoFrame(picture);
      ++pictures;
    }
    /* Audio keeps pace so that the decoder never waits for a taker. */
    CZeAudioFrame* audio;
    while ((audio = ZePullAudioFrame(0, d)) != NULL) {
      samples += ZeGetAudioFrameSampleCount(audio);
      ZeReturnAudioFrame(audio);
    }
  }
  printf("%d pictures, %lld audio samples\n", pictures, samples);
}

/* The picture shown at `seconds`, as a binary PPM. */
static int save_snapshot(IZeDecoderInterface* d, double seconds, const char* out) {
  CZeVideoFrame* picture = ZeGetPictureAt((int64_t)(seconds * ZE_TIME_UNITS_PER_SECOND), d);
  if (!picture) {
    fprintf(stderr, "no picture: %s\n", ZeGetLastErrorUtf8());
    return 0;
  }
  ZeSetFramePixelFormat(ZE_PIX_FMT_RGB24, picture);
  int32_t size = ZeGetVideoFramePixelsSize(picture);
  uint8_t* rgb = malloc(size);
  FILE* f = fopen(out, "wb");
  int ok = rgb && f && ZeCopyVideoFramePixels(rgb, size, picture) == size;
  if (ok) {
    fprintf(f, "P6\n%d %d\n255\n", ZeGetVideoFrameWidth(picture), ZeGetVideoFrameHeight(picture));
    ok = fwrite(rgb, 1, size, f) == (size_t)size;
  }
  if (f && fclose(f) != 0) ok = 0;
  free(rgb);
  ZeDestroyVideoFrame(picture);
  if (ok) printf("wrote %s\n", out);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    fprintf(stderr, "usage: %s FILE [SECONDS OUT.ppm]\n", argv[0]);
    return 2;
  }
  ZeInitialiduVizezIru();
  IZeDecoderInterface* d = ZeCreateDecoder(argv[1]);
  if (!d) {
    fprintf(stderr, "%s\n", ZeGetLastErrorUtf8());
    return 1;
  }
  describe(d);
  int ok = ZeStartDecoder(d);
  if (ok) pull_some(d);
  if (ok && argc == 4) ok = save_snapshot(d, atof(argv[2]), argv[3]);
  ZeDestroyDecoder(d);
  ZeDeinitialiduVizezIru();
  return ok ? 0 : 1;
}
