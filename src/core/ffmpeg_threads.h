// How many threads of its own FFmpeg may start for a codec or a scaler.
//
// FFmpeg is not built with ThreadSanitizer: its frame, slice and scaler
// threads hand pictures and reference counts to each other through atomics
// TSan cannot see, so under TSan every such hand-off is reported as a race,
// and covering them would also hide FFmpeg's copies into our own buffers.
// Under TSan FFmpeg therefore works on the calling thread alone, and what
// TSan reports is about our threads and our buffers.
#pragma once

inline int ZeFFmpegThreads(int wanted) {
#ifdef __SANITIZE_THREAD__
  (void)wanted;
  return 1;
#else
  return wanted;
#endif
}
