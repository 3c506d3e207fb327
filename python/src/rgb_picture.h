// Decoded pictures as numpy arrays of height x width x 3 RGB bytes.
#pragma once

#include <pybind11/numpy.h>

#include <duvizeziru/frames/video_frame.h>

// Converts with the library's frame conversion into a frame of its own that
// keeps its buffers from one picture to the next, so the array handed out is
// the only allocation per picture. One thread at a time.
class ZePyRgbPicture {
public:
  // Takes picture's pixels as RGB; the picture itself is not changed and may
  // be given back to its decoder once this returns. Needs no GIL. False when
  // the conversion fails (the library logs why).
  bool Take(const CZeVideoFrame& picture);
  // The picture last taken as a new array. Needs the GIL.
  pybind11::array_t<uint8_t> ToArray() const;

private:
  CZeVideoFrame m_rgb;
};
