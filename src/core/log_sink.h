// Delivery of log lines to the installed sink, outside every library lock.
#pragma once

// Hands one formatted line to the sink, or keeps it for later when the
// calling thread holds a library lock or is inside the sink already.
void ZeLogEmit(int level, const char* line);

// Hands the line to the sink at once, after this thread's waiting lines,
// even under a library lock: for the last line before the process aborts.
void ZeLogEmitUrgent(int level, const char* line);

// Called by the library's locks: while a thread holds any, its lines wait;
// leaving the last one delivers them, in order.
void ZeLogLockEntered();
void ZeLogLockLeft();

// For its scope, lines logged on this thread are about source (UTF-8 path;
// null for none). The text must outlive the scope. Scopes nest.
class CZeLogSourceScope {
public:
  explicit CZeLogSourceScope(const char* source);
  ~CZeLogSourceScope();
  CZeLogSourceScope(const CZeLogSourceScope&) = delete;
  CZeLogSourceScope& operator=(const CZeLogSourceScope&) = delete;

private:
  const char* m_outer;
};
