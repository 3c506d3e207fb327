// Manual-reset event: stays set until Reset().
#pragma once

#include <condition_variable>
#include <mutex>

#include <duvizeziru/core/semaphore.h>

class ZE_EXPORT CZeEvent : public CZeObject {
public:
  explicit CZeEvent(bool initiallySet = false) : m_set(initiallySet) {}
  CZeEvent(const CZeEvent&) = delete;
  CZeEvent& operator=(const CZeEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet();
  // ZE_WAIT_OK when set (at once or within timeoutMs), else ZE_WAIT_TIMEOUT.
  ZeWaitResult Wait(int timeoutMs = ZE_INFINITE);

private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_set;
};
