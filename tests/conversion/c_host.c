/* A host written in C: lists the catalogue, probes its input and converts
 * it through the flat functions only. Usage: c_host IN OUT [STOP_AT_FRACTION] */
#include <stdio.h>
#include <stdlib.h>

#include <duvizeziru/catalogue/catalogue_c.h>
#include <duvizeziru/conversion/conversion_c.h>

/* Prints the profile count and default profile, probes the input, and starts the conversion only
   if the probe returned text. The callback reads the stop fraction that main passes by pointer and
   returns 0 once the job reaches it, which asks the job to stop; a fraction of 0 or less lets it
   run to the end. */
static int32_t onProgress(void* user, double fraction, double secondsDone, double fps) {
  double stopAt = *(const double*)user;
  (void)secondsDone;
  (void)fps;
  return stopAt <= 0 || fraction < stopAt;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  double stopAt = argc > 3 ? atof(argv[3]) : 0;
  const char* profile = ZeGetDefaultProfileForPath(NULL, argv[2]);
  printf("profiles=%d default=%s\n", (int)ZeGetCatalogueProfileCount(NULL), profile ? profile : "(none)");

  char error[256];
  char* probe = ZeProbeJson(argv[1], error, sizeof(error));
  if (!probe) {
    printf("probe failed: %s\n", error);
    return 1;
  }
  printf("probe=%s\n", probe[0] == '{' ? "json" : "other");
  ZeFreeText(probe);

  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  options.overwrite = ZE_OVERWRITE_RENAME;
  ZeConversionResult result;
  ZeInitConversionResult(&result);
  int32_t status = ZeConvert(argv[1], argv[2], &options, onProgress, &stopAt, &result);
  printf("status=%d pictures=%lld samples=%lld written=%s\nmessage=%s\n", (int)status,
         (long long)result.pictures, (long long)result.audioSamples, result.writtenPath, result.message);
  /* The exit code tells only whether the returned and stored statuses agree, so a failed
     conversion can still exit 0. */
  return status == result.status ? 0 : 3;
}
