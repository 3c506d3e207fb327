// The reference-counted picture buffers of a video frame: sharing, and
// taking a buffer of its own before a shared picture changes.
#include <duvizeziru/frames/video_frame.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include <string.h>

#include <utility>

#include "frames/picture_pool.h"

CZePicturePool& CZeVideoFrame::picturePool() {
  if (!m_pool) m_pool = std::make_shared<CZePicturePool>();
  return *m_pool;
}

CZeVideoFrame::FramePicture::~FramePicture() { Release(); }

bool CZeVideoFrame::FramePicture::Reserve(int bytes, CZePicturePool& pool) {
  if (buffer && bytes <= capacity && !IsShared()) {
    size = bytes;
    return true;
  }
  AVBufferRef* fresh = pool.Get(bytes);
  if (!fresh) return false;
  av_buffer_unref(&buffer);
  buffer = fresh;
  size = bytes;
  // What was asked, not what the pool gives: of two buffers the picture
  // takes the smaller that fits, and pool buffers are all one size.
  capacity = bytes;
  return true;
}

bool CZeVideoFrame::FramePicture::ShareFrom(const FramePicture& other) {
  AVBufferRef* shared = av_buffer_ref(other.buffer);
  if (!shared) return false;
  av_buffer_unref(&buffer);
  buffer = shared;
  picture = other.picture;
  size = other.size;
  capacity = other.capacity;
  return true;
}

bool CZeVideoFrame::FramePicture::IsShared() const {
  return buffer && !av_buffer_is_writable(buffer);
}

void CZeVideoFrame::FramePicture::Release() {
  av_buffer_unref(&buffer);
  picture = ZePicture();
  size = capacity = 0;
}

void CZeVideoFrame::FramePicture::SwapWith(FramePicture& other) {
  std::swap(picture, other.picture);
  std::swap(buffer, other.buffer);
  std::swap(size, other.size);
  std::swap(capacity, other.capacity);
}

bool CZeVideoFrame::SharePicture(const CZeVideoFrame& other) {
  if (this == &other) return true;
  CZeAutoLock lock(m_lock);
  if (other.m_current.buffer) {
    if (!m_current.ShareFrom(other.m_current)) return false;
  } else {
    m_current.Release();
  }
  takeDescriptionOf(other);
  return true;
}

bool CZeVideoFrame::ownCurrentPicture() {
  if (!m_current.IsShared()) return true;
  // Same layout in a buffer of our own: the bytes copy as they are.
  if (!m_work.Reserve(m_current.size, picturePool())) return false;
  memcpy(m_work.buffer->data, m_current.buffer->data, m_current.size);
  ZePicture moved = m_current.picture;
  for (int plane = 0; plane < 4; ++plane) {
    if (moved.data[plane]) moved.data[plane] = m_work.buffer->data + (moved.data[plane] - m_current.buffer->data);
  }
  m_work.picture = moved;
  m_current.SwapWith(m_work);
  return true;
}

ZePicture* CZeVideoFrame::GetAVPicture() {
  CZeAutoLock lock(m_lock);
  if (!ownCurrentPicture()) LogMessage(ZE_LOG_ERROR, "Failed to copy a shared picture.");
  return &m_current.picture;
}
