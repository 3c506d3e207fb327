// What a subtitle stream holds, as far as keeping it as a track goes.
#pragma once

enum ZeSubtitleContent {
  ZE_SUBTITLE_CONTENT_NONE = 0,    // no stream chosen
  ZE_SUBTITLE_CONTENT_STYLED = 1,  // ASS or SSA: events with a styles header of their own
  ZE_SUBTITLE_CONTENT_TEXT = 2,    // other text (SubRip, plain text, mov_text, WebVTT...)
  ZE_SUBTITLE_CONTENT_BITMAP = 3,  // pictures (DVD, DVB, Blu-ray...)
};
