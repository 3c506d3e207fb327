// Bounded ring of pooled objects between one producer and one consumer
// thread, blocking on two counting semaphores.
#pragma once

#include <atomic>
#include <new>
#include <vector>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/semaphore.h>

class CZeCriticalQueue;

// Base of every pooled object. It remembers its queue and which side took it,
// so the holder gives it back with one call.
class ZE_EXPORT CZeSemaObject : public CZeObject {
public:
  CZeSemaObject(const CZeSemaObject&) = default;
  CZeSemaObject& operator=(const CZeSemaObject&) = default;
  ~CZeSemaObject() override = default;

  void SetSemaRead(bool read) { m_read = read; }
  bool IsSemaRead() const { return m_read; }
  CZeCriticalQueue* GetSemaOwner() const { return m_owner; }

  // Done with the object: a writer publishes it, a reader frees its slot.
  // No effect without an owner.
  void SignalSemaSucceed();
  // Not done: the slot stays where it was and is handed out again.
  void SignalSemaFailed();

protected:
  CZeSemaObject() = default;
  explicit CZeSemaObject(CZeCriticalQueue* owner) : m_owner(owner) {}

private:
  bool m_read = false;
  CZeCriticalQueue* m_owner = nullptr;
};

class ZE_EXPORT CZeCriticalQueue : public CZeObject {
public:
  // caps below 1 logs "Critical Queue Caps must over 1" and uses 32.
  explicit CZeCriticalQueue(int caps);
  // Runs only when no producer or consumer is inside the queue; destroys
  // every pooled object.
  ~CZeCriticalQueue() override;
  CZeCriticalQueue(const CZeCriticalQueue&) = delete;
  CZeCriticalQueue& operator=(const CZeCriticalQueue&) = delete;

  // Producer side: blocks until a slot is free; the object is the slot's
  // pooled object (created on first use). Null on failure; when the object
  // cannot be created (memory ran out) the slot stays free, the failure is
  // logged and remembered (AllocationFailed), and the call returns after a
  // short pause, so a writer that tries again does not spin.
  CZeSemaObject* GetWriteResource();
  // At most timeoutMs for a free slot; null when none.
  CZeSemaObject* TryGetWriteResource(int timeoutMs);
  // Consumer side: blocks until a slot is filled.
  CZeSemaObject* GetReadResource();
  CZeSemaObject* TryGetReadResource(int timeoutMs);

  // Empties the ring. An object the reader still holds is not the ring's
  // any more: its slot gets another object, so nothing is written into what
  // the reader looks at, and giving it back later moves no position.
  void ResetResourceCountWithLock();
  // Holds the lock across a seek; EndSeek empties the ring, then leaves.
  // Both on the same thread, in that order.
  void BeginSeek();
  void EndSeek();

  int GetCapacity() const { return m_capacity; }
  // Snapshot of the filled-slot count (under the lock).
  int GetResourceCount();
  // Snapshots: objects published and not yet taken by the reader, and free
  // slots the writer can take without waiting.
  int GetReadyCount() { return m_readSema->GetCount(); }
  int GetFreeCount() { return m_writeSema->GetCount(); }
  // Whether a pooled object could not be created since the queue was made:
  // a writer whose Get returned null for this reason should end its stream
  // with an error rather than wait, since its reader waits for it.
  bool AllocationFailed() const { return m_allocationFailed; }
  // Closes both semaphores: every blocked or later Get fails with null.
  // Used to unblock threads before the queue's owner stops them.
  void Abort();

protected:
  // Caller holds the lock or is the only user.
  void ResetResourceCount();
  // Makes the pooled object for one slot, with this queue as its owner.
  virtual CZeSemaObject* CreateObject() = 0;

private:
  friend class CZeSemaObject;
  void signalObject(CZeSemaObject* object, bool succeeded);
  // Caller holds the lock.
  void SignalReadSemaObject(CZeSemaObject* object, bool succeeded);
  void SignalWriteSemaObject(CZeSemaObject* object, bool succeeded);
  int findObjPosition(CZeSemaObject* object);
  CZeSemaObject* takeSlotObject(bool readSide);
  void addResource();
  void removeResource();
  void detachLentObjects();
  bool retireDetached(CZeSemaObject* object);

  CZeCriticalSection m_lock;
  CZeSemaphore* m_readSema;
  CZeSemaphore* m_writeSema;
  CZeEvent m_pauseEvent;
  CZeSemaObject** m_slots;
  int m_capacity;
  int m_readPos = 0;
  int m_writePos = 0;
  int m_resourceCount = 0;
  std::atomic<bool> m_allocationFailed{false};
  // Per slot: its object is out with the reader.
  bool* m_lentToReader;
  // Objects a reset took out of the ring while the reader held them, and
  // those given back since, which fill empty slots before new ones are made.
  std::vector<CZeSemaObject*> m_detached;
  std::vector<CZeSemaObject*> m_spares;
};

// The typed queues (video, audio, subtitle frames) add only CreateObject.
template <class TFrame>
class CZeTypedFrameQueue : public CZeCriticalQueue {
public:
  explicit CZeTypedFrameQueue(int caps = 32) : CZeCriticalQueue(caps) {}

protected:
  CZeSemaObject* CreateObject() override {
    try {
      return new TFrame(this);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
};
