// Where FFmpeg's log goes: installed once when the library initialises.
#pragma once

// Sends FFmpeg's messages at the level ZeSetFFmpegLogLevel chose to the
// library's sink, and drops the rest.
void ZeInstallFFmpegLogBridge();
