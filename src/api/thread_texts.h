// Texts the flat functions hand out as const char*: each calling thread has
// its own copy per function, so no thread ever reads a buffer another thread
// rewrites, and a text stays valid until the same thread asks the same
// function again.
#pragma once

#include <string>

// One slot per function that returns a kept text.
enum ZeThreadTextSlot {
  ZE_TEXT_LAST_ERROR,
  ZE_TEXT_VIDEO_STREAM_NAME,
  ZE_TEXT_AUDIO_STREAM_NAME,
  ZE_TEXT_SUBTITLE_STREAM_NAME,
  ZE_TEXT_VIDEO_CODEC_NAME,
  ZE_TEXT_AUDIO_CODEC_NAME,
  ZE_TEXT_SUBTITLE_CODEC_NAME,
  ZE_TEXT_FILE_PATH,
  ZE_TEXT_FILE_NAME,
  ZE_TEXT_DECODER_DESCRIPTION,
  ZE_TEXT_SLOT_COUNT,
};

// Keeps text in the calling thread's slot and returns its characters.
const char* ZeKeepThreadText(ZeThreadTextSlot slot, std::string text);

// The calling thread's last failure, read by ZeGetLastErrorUtf8.
void ZeSetLastError(std::string text);
void ZeClearLastError();
