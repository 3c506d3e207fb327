/*
 * Runs Execute on a std::thread, which can be started again once it has been joined.
 */
#include <duvizeziru/core/thread.h>

#include <new>
#include <system_error>

CZeThread::~CZeThread() {
  if (m_thread.joinable()) m_thread.join();
}

bool CZeThread::startThread(void* arg, int /*priority*/, unsigned /*stackSize*/) {
  // Assigning to a joinable std::thread would terminate the process, so a thread that has finished
  // but was not joined also refuses a new start.
  if (m_thread.joinable()) return false;
  try {
    m_thread = std::thread([this, arg] { Execute(arg); });
  } catch (const std::system_error&) {
    LogMessage(ZE_LOG_ERROR, "Failed to create thread.");
    return false;
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Failed to create thread.");
    return false;
  }
  return true;
}

const void* CZeThread::GetThreadHandle() const {
  return m_thread.joinable() ? static_cast<const void*>(&m_thread) : nullptr;
}

void CZeThread::WaitForThreadExit() {
  // A thread can't join itself, so a call from inside Execute returns without joining.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}
