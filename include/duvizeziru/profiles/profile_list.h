// Storage of one list of offered values in an encode context: the entries in
// list order and the chosen index (-1 = nothing chosen). The operations on it
// live with the encode context; this is only the shape the six lists share.
#pragma once

#include <vector>

#include <duvizeziru/core/types.h>

template <class TEntry>
struct ZeProfileList {
  std::vector<TEntry> entries;
  int32_t chosen = -1;
};
