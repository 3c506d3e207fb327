// Rectangles and sizes in pixels.
#pragma once

#include <duvizeziru/core/object.h>

class ZE_EXPORT CZeSize : public CZeObject {
public:
  CZeSize() = default;
  CZeSize(int w, int h) : width(w), height(h) {}
  bool operator==(const CZeSize& o) const { return width == o.width && height == o.height; }
  int width = 0;
  int height = 0;
};

class ZE_EXPORT CZeRect : public CZeObject {
public:
  CZeRect() = default;
  CZeRect(int l, int t, int w, int h) : left(l), top(t), width(w), height(h) {}
  bool operator==(const CZeRect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The largest size with the proportions of width x height that fits inside
// targetWidth x targetHeight (each side rounded down to even, at least 2);
// the target itself when the proportions already agree or an input is not
// positive.
ZE_EXPORT CZeSize ZeExtensionSize(int width, int height, int targetWidth, int targetHeight);
