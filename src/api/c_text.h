// Texts handed to C hosts in buffers they own.
#pragma once

#include <stddef.h>

#include <string>

// Copies text into buffer (size bytes), cut before a character that does
// not fit whole, always terminated. Nothing happens for a null buffer or 0.
void ZeCopyTextOut(const std::string& text, char* buffer, size_t size);

// A failure's reason for the caller: into its buffer (as ZeCopyTextOut) and
// as the calling thread's last error.
void ZeTellFailure(const std::string& why, char* buffer, size_t size);

// A C host's text as a string; "" for null.
inline std::string ZeTextIn(const char* text) { return text ? std::string(text) : std::string(); }
