/*
 * Passes pointers between threads, first in, first out; clearing it doesn't free what they point
 * to.
 */
#include <duvizeziru/core/ze_queue.h>

void CZeQueue::Put(void* item) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_items.push_back(item);
}

// Returns null at once when empty, so a queued null can't be told apart.
void* CZeQueue::Get() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_items.empty()) return nullptr;
  void* item = m_items.front();
  m_items.pop_front();
  return item;
}

void CZeQueue::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_items.clear();
}

int CZeQueue::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_items.size());
}
