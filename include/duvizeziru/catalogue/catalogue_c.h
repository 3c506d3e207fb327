/* The profile catalogue for hosts written in C or reaching the library
 * through a foreign-function interface. ZeOpenCatalogue and
 * ZeCreateMuxerContextFromCatalogue also leave the reason of a failure in
 * ZeGetLastErrorUtf8() (<duvizeziru/api/last_error.h>). Compiles as C11 and
 * as C++. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <duvizeziru/conversion/conversion_c.h>
#include <duvizeziru/core/export.h>

ZE_EXTERN_C_BEGIN

/* A loaded catalogue. It never changes once loaded, so any thread may read
 * it; its texts stay valid until it is closed. Every function below takes
 * NULL for the library's own catalogue (read once, on first use, from
 * DUVIZEZIRU_CATALOGUE or the installed profiles.json), whose texts stay
 * valid for the life of the process. */
typedef struct ZeCatalogue ZeCatalogue;

/* path NULL or "" = the library's catalogue file. NULL when it cannot be
 * read, with the reason in error (when error is not NULL and errorSize > 0). */
ZE_EXPORT ZeCatalogue* ZeOpenCatalogue(const char* path, char* error, size_t errorSize);
ZE_EXPORT void ZeCloseCatalogue(ZeCatalogue* catalogue);

/* 0 when the library's own catalogue cannot be read. */
ZE_EXPORT int32_t ZeGetCatalogueProfileCount(const ZeCatalogue* catalogue);
/* UTF-8 texts; NULL for an index out of range. */
ZE_EXPORT const char* ZeGetCatalogueProfileName(const ZeCatalogue* catalogue, int32_t index);
ZE_EXPORT const char* ZeGetCatalogueProfileTitle(const ZeCatalogue* catalogue, int32_t index);
/* "mp4", "dvd", "vcd", ... */
ZE_EXPORT const char* ZeGetCatalogueProfileContainer(const ZeCatalogue* catalogue, int32_t index);
/* The file name extensions the container takes, space separated (".mpg .mpeg"). */
ZE_EXPORT const char* ZeGetCatalogueProfileExtensions(const ZeCatalogue* catalogue, int32_t index);
/* The extensions this profile is the default of, space separated; "" for none. */
ZE_EXPORT const char* ZeGetCatalogueProfileDefaultFor(const ZeCatalogue* catalogue, int32_t index);
/* Why the profile cannot run here; "" when it can. */
ZE_EXPORT const char* ZeGetCatalogueProfileUnavailableReason(const ZeCatalogue* catalogue, int32_t index);
/* 1 when the profile writes pictures (sound), else 0. */
ZE_EXPORT int32_t ZeGetCatalogueProfileWritesVideo(const ZeCatalogue* catalogue, int32_t index);
ZE_EXPORT int32_t ZeGetCatalogueProfileWritesAudio(const ZeCatalogue* catalogue, int32_t index);

/* The name of the profile used for an output path when none is chosen (by
 * its extension); NULL when the extension has none. */
ZE_EXPORT const char* ZeGetDefaultProfileForPath(const ZeCatalogue* catalogue, const char* outputPath);

/* A new muxer context for the named profile with the choices of options
 * applied (size, frame rate, bitrates, quality; the other fields are not
 * read; NULL = none): the handle ZeCreateMuxerContext returns, destroyed by
 * ZeDestroyMuxerContext. A size on an "auto" entry is kept; otherwise
 * "auto" and "source" entries follow the input once converting. NULL with
 * the reason in error for an unknown name, a profile that cannot run here or
 * a choice it does not offer. */
ZE_EXPORT void* ZeCreateMuxerContextFromCatalogue(const ZeCatalogue* catalogue, const char* name,
                                                  const ZeConversionOptions* options, char* error,
                                                  size_t errorSize);

ZE_EXTERN_C_END
