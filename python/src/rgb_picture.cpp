#include "rgb_picture.h"

#include <string.h>

namespace py = pybind11;

bool ZePyRgbPicture::Take(const CZeVideoFrame& picture) {
  // Sharing costs no copy: the conversion reads the decoder's pixels and
  // writes into this frame's own buffer.
  if (!m_rgb.SharePicture(picture)) return false;
  if (m_rgb.GetPixFormat() == ZE_PIX_FMT_RGB24) return m_rgb.GetPanelData(0) != nullptr;
  return m_rgb.SetPixFormat(ZE_PIX_FMT_RGB24);
}

py::array_t<uint8_t> ZePyRgbPicture::ToArray() const {
  const py::ssize_t width = m_rgb.GetFrameWidth();
  const py::ssize_t height = m_rgb.GetFrameHeight();
  py::array_t<uint8_t> array({height, width, py::ssize_t{3}});
  uint8_t* out = array.mutable_data();
  const uint8_t* in = m_rgb.GetPanelData(0);
  const int stride = m_rgb.GetStrideSize(0);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (py::ssize_t y = 0; y < height; ++y) memcpy(out + y * rowBytes, in + y * stride, rowBytes);
  return array;
}
