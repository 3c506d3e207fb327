/*
 * Blocks threads on a mutex and condition variable, either until a permit can be taken or until a
 * flag is set. A successful semaphore wait uses up one permit, while an event stays set for its
 * waiters until it is reset. State changes under the mutex, and waiters are notified after it is
 * released, so they don't wake just to block on it.
 */
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/semaphore.h>

#include <chrono>

// Arguments out of range are clamped: (5, 3) starts with 3 of 3, and (-1, 0) with 0 of 1.
CZeSemaphore::CZeSemaphore(int initialCount, int maximumCount)
    : m_count(initialCount < 0 ? 0 : initialCount),
      m_maximum(maximumCount < 1 ? 1 : maximumCount) {
  if (m_count > m_maximum) m_count = m_maximum;
}

ZeWaitResult CZeSemaphore::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  auto ready = [this] { return m_closed || m_count > 0; };
  // A zero timeout is a look: going to the kernel to time out at once costs a
  // system call each time.
  if (timeoutMs < 0) {
    m_cond.wait(lock, ready);
  } else if (!(timeoutMs == 0 ? ready()
                              : m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))) {
    return ZE_WAIT_TIMEOUT;
  }
  // Closing wins over permits still left, so a wait on a closed semaphore fails even when the
  // count is above zero.
  if (m_closed) return ZE_WAIT_FAILED;
  --m_count;
  return ZE_WAIT_OK;
}

bool CZeSemaphore::Release(int count) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Subtracting from the maximum avoids the overflow that m_count + count could reach. With 2 of
    // 3 present, Release(2) is refused whole, since 2 > 3 - 2.
    if (m_closed || count < 1 || m_count > m_maximum - count) return false;
    m_count += count;
  }
  // One new permit can serve one waiter; several may serve more.
  if (count == 1) {
    m_cond.notify_one();
  } else {
    m_cond.notify_all();
  }
  return true;
}

void CZeSemaphore::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
  }
  m_cond.notify_all();
}

int CZeSemaphore::GetCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_count;
}

void CZeEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
  }
  m_cond.notify_all();
}

void CZeEvent::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_set = false;
}

bool CZeEvent::IsSet() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_set;
}

ZeWaitResult CZeEvent::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (timeoutMs < 0) {
    m_cond.wait(lock, [this] { return m_set; });
    return ZE_WAIT_OK;
  }
  bool set = timeoutMs == 0 ? m_set
                            : m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                              [this] { return m_set; });
  return set ? ZE_WAIT_OK : ZE_WAIT_TIMEOUT;
}
