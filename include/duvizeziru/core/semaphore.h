// Counting semaphore with a maximum, timed waits and closing.
#pragma once

#include <condition_variable>
#include <mutex>

#include <duvizeziru/core/object.h>

#define ZE_INFINITE (-1)

enum ZeWaitResult {
  ZE_WAIT_OK = 0,       // a unit was taken / the event was set
  ZE_WAIT_TIMEOUT = 1,  // the time ran out
  ZE_WAIT_FAILED = 2,   // the object was closed
};

class ZE_EXPORT CZeSemaphore : public CZeObject {
public:
  CZeSemaphore(int initialCount, int maximumCount);
  CZeSemaphore(const CZeSemaphore&) = delete;
  CZeSemaphore& operator=(const CZeSemaphore&) = delete;

  // Takes one unit, waiting at most timeoutMs (ZE_INFINITE: no limit).
  ZeWaitResult Wait(int timeoutMs = ZE_INFINITE);
  // Adds count units. Fails and changes nothing when that would pass the
  // maximum, when count < 1, or after Close().
  bool Release(int count = 1);
  // Wakes every waiter with ZE_WAIT_FAILED; later waits fail at once.
  void Close();
  int GetCount();

private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  int m_count;
  int m_maximum;
  bool m_closed = false;
};
