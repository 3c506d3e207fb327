// The library's messages as the converter shows them: its errors are kept
// and, with -v, printed after the converter's own sentence about what went
// wrong; its warnings and information print as they come, with -v only.
#pragma once

// Routes the library's log here. Call once, before the library starts.
// verbosity: the number of -v given; from two on, FFmpeg's own errors (and
// the assertion it prints before it ends the process) are shown as they come.
void InstallLibraryLog(int verbosity);
// With -v, prints the library errors kept since the last call; then forgets them.
void FlushLibraryErrors();
// Forgets them unprinted: a run that succeeded shows no error text, even
// for the errors the library recovered from on its way (a seek it retried).
void ForgetLibraryErrors();
