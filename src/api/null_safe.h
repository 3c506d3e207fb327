// The shape of almost every flat function: forward to the handle, or give
// the function's stated neutral result for a null handle.
#pragma once

template <class THandle, class TResult, class TCall>
TResult ZeForwardOrDefault(THandle* handle, TResult fallback, TCall call) {
  return handle ? call(handle) : fallback;
}
