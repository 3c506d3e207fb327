// A thread whose body is the virtual Execute.
#pragma once

#include <atomic>
#include <thread>

#include <duvizeziru/core/object.h>

enum ZeThreadPriority { ZE_THREAD_PRIORITY_NORMAL = 0 };

class ZE_EXPORT CZeThread : public CZeObject {
public:
  CZeThread() = default;
  CZeThread(const CZeThread&) = delete;
  CZeThread& operator=(const CZeThread&) = delete;
  // Joins a thread still running: derived classes must stop their body
  // before their own members go away.
  ~CZeThread() override;

  // Runs Execute(arg) on a new thread. False when one is already running
  // or the thread cannot be created. Priority and stack size are accepted
  // for the interface's sake; threads use the system defaults.
  bool startThread(void* arg, int priority = 0, unsigned stackSize = 0);
  // Non-null while a started thread has not been waited for.
  const void* GetThreadHandle() const;
  // Blocks until the body returns; at once when no thread was started.
  // Must not be called from the thread itself.
  void WaitForThreadExit();

protected:
  virtual void Execute(void* arg) = 0;

private:
  std::thread m_thread;
};
