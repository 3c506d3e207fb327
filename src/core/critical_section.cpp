#include <duvizeziru/core/critical_section.h>

#include "core/log_sink.h"

// The log sink learns which threads hold a library lock, so that it never
// calls the host's callback under one.
void CZeCriticalSection::Enter() {
  m_mutex.lock();
  ZeLogLockEntered();
}

bool CZeCriticalSection::TryEnter() {
  if (!m_mutex.try_lock()) return false;
  ZeLogLockEntered();
  return true;
}

void CZeCriticalSection::Leave() {
  m_mutex.unlock();
  ZeLogLockLeft();
}
