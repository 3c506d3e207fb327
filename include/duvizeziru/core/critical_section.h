// Recursive lock: the owning thread may enter again and leaves as often.
#pragma once

#include <mutex>

#include <duvizeziru/core/object.h>

class ZE_EXPORT CZeCriticalSection : public CZeObject {
public:
  CZeCriticalSection() = default;
  CZeCriticalSection(const CZeCriticalSection&) = delete;
  CZeCriticalSection& operator=(const CZeCriticalSection&) = delete;

  // Log lines of a thread that holds a critical section reach the log sink
  // when it leaves its last one.
  void Enter();
  bool TryEnter();
  void Leave();

private:
  std::recursive_mutex m_mutex;
};

// Holds a critical section for its scope.
class CZeAutoLock {
public:
  explicit CZeAutoLock(CZeCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
  ~CZeAutoLock() { m_cs.Leave(); }
  CZeAutoLock(const CZeAutoLock&) = delete;
  CZeAutoLock& operator=(const CZeAutoLock&) = delete;

private:
  CZeCriticalSection& m_cs;
};
