// FIFO of untyped pointers, safe for any number of threads.
#pragma once

#include <deque>
#include <mutex>

#include <duvizeziru/core/object.h>

class ZE_EXPORT CZeQueue : public CZeObject {
public:
  CZeQueue() = default;
  CZeQueue(const CZeQueue&) = delete;
  CZeQueue& operator=(const CZeQueue&) = delete;

  void Put(void* item);
  // The oldest item, or null when empty; never blocks.
  void* Get();
  // Drops every item without freeing what they point to.
  void Clear();
  int Count();

private:
  std::mutex m_mutex;
  std::deque<void*> m_items;
};
