/* The titles of a DVD-Video disc (an .iso image, a folder holding VIDEO_TS,
 * VIDEO_TS itself or its VIDEO_TS.IFO) for hosts written in C: a list read
 * once from the disc's IFO files, asked through plain structs. Open a title
 * with ZeCreateDecoderTitle (<duvizeziru/api/decoder_host_api.h>). Any
 * thread; one list is not changed by reading it. Compiles as C11 and C++. */
#pragma once

#include <stdint.h>

#include <duvizeziru/core/export.h>

ZE_EXTERN_C_BEGIN

typedef struct ZeTitleList ZeTitleList;

typedef struct ZeTitleInfo {
  uint32_t structSize; /* set by the caller: sizeof(ZeTitleInfo); nothing past it is written */
  int32_t index;       /* from 1 */
  double lengthSeconds;
  int32_t chapters;
  int32_t angles;
  int32_t audioTracks;
  int32_t subtitleTracks;
  int32_t isMain; /* 1 for the main (longest) title, which a conversion takes by default */
} ZeTitleInfo;

#define ZE_TITLE_TRACK_NAME_SIZE 64

/* Texts are UTF-8, cut at a character when longer than their buffer. */
typedef struct ZeTitleTrack {
  uint32_t structSize; /* set by the caller: sizeof(ZeTitleTrack) */
  int32_t channels;    /* audio; 0 for subtitles */
  char language[8];    /* ISO 639-1 ("en"); "" when the disc names none */
  char format[16];     /* "AC-3", "DTS", "LPCM", "MPEG"; "VobSub" for subtitles */
  char name[ZE_TITLE_TRACK_NAME_SIZE]; /* as stream lists show it: "English AC-3 5.1" */
} ZeTitleTrack;

/* 1 when utf8Path names a DVD-Video disc in one of the forms above. */
ZE_EXPORT int32_t ZeIsDiscPathUtf8(const char* utf8Path);
/* The disc's titles; the caller frees the list with ZeFreeTitleList. NULL
 * when the path is no readable DVD-Video disc: ZeGetLastErrorUtf8 tells why. */
ZE_EXPORT ZeTitleList* ZeOpenTitleList(const char* utf8Path);
ZE_EXPORT void ZeFreeTitleList(ZeTitleList* list);
/* 0 for NULL. */
ZE_EXPORT int32_t ZeTitleCount(const ZeTitleList* list);
/* The main title's index; 0 for NULL. */
ZE_EXPORT int32_t ZeMainTitle(const ZeTitleList* list);
/* Fills *info for title (from 1); 1 on success, 0 for a title the list
 * lacks, NULL arguments or a structSize below 4. */
ZE_EXPORT int32_t ZeGetTitleInfo(const ZeTitleList* list, int32_t title, ZeTitleInfo* info);
/* How long chapter (from 1) of title plays; -1 when there is none. */
ZE_EXPORT double ZeGetTitleChapterSeconds(const ZeTitleList* list, int32_t title, int32_t chapter);
/* Track (from 0) of the title's audio or subtitles; 1 on success, 0 as above. */
ZE_EXPORT int32_t ZeGetTitleAudioTrack(const ZeTitleList* list, int32_t title, int32_t track,
                                       ZeTitleTrack* out);
ZE_EXPORT int32_t ZeGetTitleSubtitleTrack(const ZeTitleList* list, int32_t title, int32_t track,
                                          ZeTitleTrack* out);

ZE_EXTERN_C_END
