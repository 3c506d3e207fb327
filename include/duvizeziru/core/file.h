// Binary file on stdio, opened from a UTF-16 path.
#pragma once

#include <stdio.h>

#include <duvizeziru/core/object.h>

// ZE_FILE_CREATE truncates whatever is there; ZE_FILE_CREATE_NEW makes a new
// file and fails when the name exists in any form, a symbolic link included
// (the link is never followed).
enum ZeFileOperation { ZE_FILE_READ = 0, ZE_FILE_CREATE = 1, ZE_FILE_CREATE_NEW = 2 };
enum ZeFileSeek { ZE_SEEK_BEGIN = 0, ZE_SEEK_CURRENT = 1, ZE_SEEK_END = 2 };

class ZE_EXPORT CZeFile : public CZeObject {
public:
  CZeFile(const ZeWChar* path, ZeFileOperation operation);
  ~CZeFile() override;
  CZeFile(const CZeFile&) = delete;
  CZeFile& operator=(const CZeFile&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // The errno of a failed open, 0 once open.
  int OpenError() const { return m_openError; }
  // Move count elements of elementSize bytes. position >= 0 seeks there
  // first; -1 uses the current position. Returns the whole elements moved.
  int readBytes(void* buffer, int count, int elementSize, long long position = -1);
  int writeBytes(const void* buffer, int count, int elementSize, long long position = -1);
  bool seek(long long offset, ZeFileSeek origin);
  long long getFilePos();
  // Flushes and closes; false when a buffered write failed.
  bool Close();

private:
  FILE* m_file = nullptr;
  int m_openError = 0;
};
