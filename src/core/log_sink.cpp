#include "core/log_sink.h"

#include <stdio.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <string>

#include <duvizeziru/core/log.h>

namespace {

// One installed sink. Calls already running on other threads keep using it
// after it is replaced; the setter waits for them before it returns.
struct SinkState {
  ZeLogCallback callback = nullptr;
  ZeLogCallbackEx callbackEx = nullptr;
  void* user = nullptr;
  int running = 0;  // calls in progress
  bool retired = false;
  bool deleteWhenIdle = false;
};

struct SinkRegistry {
  std::mutex mutex;  // guards current and every state's counters
  std::condition_variable idle;
  // The default sink lives here rather than on the heap: the first line may
  // be logged when memory has run out.
  SinkState initial;
  SinkState* current = &initial;
};

SinkRegistry& registry() {
  static SinkRegistry instance;
  return instance;
}

struct PendingLine {
  int level;
  std::string message;
  std::string source;
  bool hasSource;
};

// What one thread's logging is doing.
struct ThreadLog {
  int locksHeld = 0;
  const char* source = nullptr;
  // The sink this thread is calling now; null outside a call.
  SinkState* delivering = nullptr;
  // Lines waiting for the thread to leave its locks; made when the first
  // one waits and gone once they are delivered. The state itself has no
  // destructor, so a thread's first lock or line registers none: glibc ends
  // the process when it cannot, and it cannot when memory has run out.
  std::list<PendingLine>* pending = nullptr;
  bool waiting() const { return pending && !pending->empty(); }
};

thread_local ThreadLog t_log;

void defaultSink(int level, const char* message) {
  if (level == ZE_LOG_INFO) return;
  fprintf(stderr, "duvizeziru: %s: %s\n", level == ZE_LOG_ERROR ? "error" : "warning", message);
}

void callSink(int level, const char* message, const char* source) {
  SinkRegistry& r = registry();
  SinkState* sink;
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    sink = r.current;
    ++sink->running;
  }
  t_log.delivering = sink;
  // A C++ host's sink may throw (std::bad_alloc when memory runs out): the
  // line is lost, but the exception must not unwind through the library's
  // threads, destructors or FFmpeg's C frames, which would end the process.
  try {
    if (sink->callbackEx) {
      sink->callbackEx(level, message, source, sink->user);
    } else if (sink->callback) {
      sink->callback(level, message, sink->user);
    } else {
      defaultSink(level, message);
    }
  } catch (...) {
  }
  t_log.delivering = nullptr;
  std::lock_guard<std::mutex> guard(r.mutex);
  if (--sink->running == 0 && sink->retired) {
    r.idle.notify_all();
    if (sink->deleteWhenIdle) delete sink;
  }
}

// Delivers what waits, including lines the sink logs meanwhile.
void deliverPending() {
  ThreadLog& t = t_log;
  while (t.waiting() && t.locksHeld == 0 && !t.delivering) {
    PendingLine line = std::move(t.pending->front());
    t.pending->pop_front();
    callSink(line.level, line.message.c_str(), line.hasSource ? line.source.c_str() : nullptr);
  }
  if (t.pending && t.pending->empty() && !t.delivering) {
    delete t.pending;
    t.pending = nullptr;
  }
}

void keepForLater(int level, const char* line) {
  ThreadLog& t = t_log;
  if (!t.pending) t.pending = new (std::nothrow) std::list<PendingLine>();
  if (!t.pending) return;
  try {
    const char* source = t.source;
    t.pending->push_back({level, line, source ? source : "", source != nullptr});
  } catch (const std::bad_alloc&) {
    // A line that cannot be kept is dropped rather than delivered under a lock.
  }
}

void installSink(ZeLogCallback callback, ZeLogCallbackEx callbackEx, void* user) {
  SinkState* next = new (std::nothrow) SinkState();
  if (!next) return;
  next->callback = callback;
  next->callbackEx = callbackEx;
  next->user = user;
  SinkRegistry& r = registry();
  std::unique_lock<std::mutex> lock(r.mutex);
  SinkState* previous = r.current;
  r.current = next;
  previous->retired = true;
  // A sink that replaces itself is still running its own call on this thread.
  int own = t_log.delivering == previous ? 1 : 0;
  r.idle.wait(lock, [&] { return previous->running == own; });
  if (previous == &r.initial) return;
  if (previous->running == 0) delete previous;
  else previous->deleteWhenIdle = true;
}

}  // namespace

void ZeLogEmit(int level, const char* line) {
  ThreadLog& t = t_log;
  if (t.locksHeld > 0 || t.delivering || t.waiting()) {
    keepForLater(level, line);
    deliverPending();
    return;
  }
  callSink(level, line, t.source);
  deliverPending();
}

void ZeLogEmitUrgent(int level, const char* line) {
  ThreadLog& t = t_log;
  while (t.waiting()) {
    PendingLine waiting = std::move(t.pending->front());
    t.pending->pop_front();
    callSink(waiting.level, waiting.message.c_str(),
             waiting.hasSource ? waiting.source.c_str() : nullptr);
  }
  delete t.pending;
  t.pending = nullptr;
  callSink(level, line, t.source);
}

void ZeLogLockEntered() { ++t_log.locksHeld; }

void ZeLogLockLeft() {
  if (--t_log.locksHeld == 0 && t_log.waiting()) deliverPending();
}

CZeLogSourceScope::CZeLogSourceScope(const char* source) : m_outer(t_log.source) {
  t_log.source = source;
}

CZeLogSourceScope::~CZeLogSourceScope() { t_log.source = m_outer; }

extern "C" void ZeSetLogCallback(ZeLogCallback callback, void* user) {
  installSink(callback, nullptr, user);
}

extern "C" void ZeSetLogCallbackEx(ZeLogCallbackEx callback, void* user) {
  installSink(nullptr, callback, user);
}
