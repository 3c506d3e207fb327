#include <duvizeziru/queue/critical_queue.h>

#include <new>

namespace {
const int kDefaultCaps = 32;
const int kPauseMs = 100;
}  // namespace

void CZeSemaObject::SignalSemaSucceed() {
  if (m_owner) m_owner->signalObject(this, true);
}

void CZeSemaObject::SignalSemaFailed() {
  if (m_owner) m_owner->signalObject(this, false);
}

// The side an object went to is written under the lock when it is handed
// out, so it is read under the same lock: after a seek the other side may be
// handing the same object out at this moment.
void CZeCriticalQueue::signalObject(CZeSemaObject* object, bool succeeded) {
  CZeAutoLock lock(m_lock);
  if (object->IsSemaRead()) {
    SignalReadSemaObject(object, succeeded);
  } else {
    SignalWriteSemaObject(object, succeeded);
  }
}

CZeCriticalQueue::CZeCriticalQueue(int caps) {
  if (caps < 1) {
    LogMessage(ZE_LOG_ERROR, "Critical Queue Caps must over 1");
    caps = kDefaultCaps;
  }
  m_capacity = caps;
  m_readSema = new CZeSemaphore(0, caps);
  m_writeSema = new CZeSemaphore(caps, caps);
  m_slots = new CZeSemaObject*[caps]();
  m_lentToReader = new bool[caps]();
}

CZeCriticalQueue::~CZeCriticalQueue() {
  m_readSema->Close();
  m_writeSema->Close();
  m_lock.Enter();
  m_resourceCount = 0;
  m_readPos = 0;
  m_writePos = 0;
  for (int i = 0; i < m_capacity; ++i) {
    delete m_slots[i];
    m_slots[i] = nullptr;
  }
  for (CZeSemaObject* object : m_detached) delete object;
  for (CZeSemaObject* object : m_spares) delete object;
  m_detached.clear();
  m_spares.clear();
  m_lock.Leave();
  delete m_readSema;
  delete m_writeSema;
  delete[] m_slots;
  delete[] m_lentToReader;
}

// Returns the object of the slot at the write (false) or read (true)
// position, marked for that side; caller holds the lock.
CZeSemaObject* CZeCriticalQueue::takeSlotObject(bool readSide) {
  int pos = readSide ? m_readPos : m_writePos;
  if (!readSide && !m_slots[pos]) {
    if (!m_spares.empty()) {
      m_slots[pos] = m_spares.back();
      m_spares.pop_back();
    } else if (!(m_slots[pos] = CreateObject())) {
      // The writer's unit goes back: kept, every failure would cost a slot
      // until the writer blocked for good with the reader waiting on it.
      m_writeSema->Release(1);
      m_allocationFailed = true;
      LogMessage(ZE_LOG_ERROR, "Must be use as subobject.");
      LogMessage(ZE_LOG_ERROR, "No frame could be made for the queue (out of memory).");
      return nullptr;
    }
  }
  CZeSemaObject* object = m_slots[pos];
  if (!object) {
    LogMessage(ZE_LOG_ERROR, "Must be use as subobject.");
    return nullptr;
  }
  object->SetSemaRead(readSide);
  if (readSide) m_lentToReader[pos] = true;
  return object;
}

CZeSemaObject* CZeCriticalQueue::GetWriteResource() {
  if (m_writeSema->Wait(ZE_INFINITE) != ZE_WAIT_OK) {
    LogMessage(ZE_LOG_ERROR, "Failed to wait write semaphore.");
    return nullptr;
  }
  m_lock.Enter();
  while (m_resourceCount >= m_capacity) {
    m_lock.Leave();
    m_pauseEvent.Wait(kPauseMs);
    if (m_writeSema->Wait(ZE_INFINITE) != ZE_WAIT_OK) {
      LogMessage(ZE_LOG_ERROR, "Failed to wait write semaphore.");
      return nullptr;
    }
    m_lock.Enter();
  }
  CZeSemaObject* object = takeSlotObject(false);
  m_lock.Leave();
  // A writer that tries again at once after a failed allocation would spin;
  // a pause also gives the reader time to give memory back.
  if (!object && m_allocationFailed) m_pauseEvent.Wait(kPauseMs);
  return object;
}

CZeSemaObject* CZeCriticalQueue::TryGetWriteResource(int timeoutMs) {
  if (m_writeSema->Wait(timeoutMs < 0 ? 0 : timeoutMs) != ZE_WAIT_OK) return nullptr;
  CZeAutoLock lock(m_lock);
  if (m_resourceCount >= m_capacity) return nullptr;
  return takeSlotObject(false);
}

CZeSemaObject* CZeCriticalQueue::GetReadResource() {
  if (m_readSema->Wait(ZE_INFINITE) != ZE_WAIT_OK) {
    LogMessage(ZE_LOG_ERROR, "Failed to wait Read Semaphore.");
    return nullptr;
  }
  m_lock.Enter();
  while (m_resourceCount <= 0) {
    m_lock.Leave();
    m_pauseEvent.Wait(kPauseMs);
    if (m_readSema->Wait(ZE_INFINITE) != ZE_WAIT_OK) {
      LogMessage(ZE_LOG_ERROR, "Failed to wait Read Semaphore.");
      return nullptr;
    }
    m_lock.Enter();
  }
  CZeSemaObject* object = takeSlotObject(true);
  m_lock.Leave();
  return object;
}

CZeSemaObject* CZeCriticalQueue::TryGetReadResource(int timeoutMs) {
  if (m_readSema->Wait(timeoutMs < 0 ? 0 : timeoutMs) != ZE_WAIT_OK) return nullptr;
  CZeAutoLock lock(m_lock);
  if (m_resourceCount <= 0) return nullptr;
  return takeSlotObject(true);
}

// One more filled slot; clamped at capacity, where no read unit is released.
void CZeCriticalQueue::addResource() {
  ++m_resourceCount;
  if (m_resourceCount > m_capacity) {
    m_resourceCount = m_capacity;
  } else {
    m_readSema->Release(1);
  }
}

// One filled slot fewer; clamped at 0, where no write unit is released.
void CZeCriticalQueue::removeResource() {
  --m_resourceCount;
  if (m_resourceCount < 0) {
    m_resourceCount = 0;
  } else {
    m_writeSema->Release(1);
  }
}

void CZeCriticalQueue::SignalWriteSemaObject(CZeSemaObject* object, bool succeeded) {
  if (!succeeded) {
    // The writer gives back the unit it took. A seek that rewound the ring
    // while the writer held its slot moved the write position away from it;
    // keeping the unit then would lose one slot per such seek until the
    // writer blocks for good.
    if (object == m_slots[m_writePos] || findObjPosition(object) >= 0) m_writeSema->Release(1);
    return;
  }
  if (object != m_slots[m_writePos]) {
    int p = findObjPosition(object);
    if (p < 0) {
      LogMessage(ZE_LOG_ERROR, "Can't find Sema Object Exist.");
      return;
    }
    // Re-anchor the ring on the object's slot.
    int c = m_resourceCount;
    m_writePos = p;
    m_readPos = p >= c ? p - c : m_capacity - c + p;
  }
  addResource();
  m_writePos = (m_writePos + 1) % m_capacity;
}

void CZeCriticalQueue::SignalReadSemaObject(CZeSemaObject* object, bool succeeded) {
  // What the reader held across a reset belongs to no slot: nothing to move.
  if (retireDetached(object)) return;
  int lent = findObjPosition(object);
  if (lent >= 0) m_lentToReader[lent] = false;
  if (!succeeded) {
    if (object == m_slots[m_readPos]) m_readSema->Release(1);
    return;
  }
  if (object != m_slots[m_readPos]) {
    int p = findObjPosition(object);
    if (p < 0) {
      LogMessage(ZE_LOG_ERROR, "Can't find Sema Object.");
      return;
    }
    int c = m_resourceCount;
    m_readPos = p;
    m_writePos = c + p >= m_capacity ? c + p - m_capacity : c + p;
  }
  removeResource();
  m_readPos = (m_readPos + 1) % m_capacity;
}

int CZeCriticalQueue::findObjPosition(CZeSemaObject* object) {
  if (m_capacity < 1 || !object) return -1;
  for (int i = 0; i < m_capacity; ++i) {
    if (m_slots[i] == object) return i;
  }
  return -1;
}

// The reader's objects leave the ring, which refills their slots with spares
// or new objects; when memory for the bookkeeping runs out the object stays.
void CZeCriticalQueue::detachLentObjects() {
  for (int i = 0; i < m_capacity; ++i) {
    if (!m_lentToReader[i] || !m_slots[i]) continue;
    try {
      m_detached.push_back(m_slots[i]);
    } catch (const std::bad_alloc&) {
      continue;
    }
    m_slots[i] = nullptr;
    m_lentToReader[i] = false;
  }
}

// A detached object given back becomes a spare; false for any other object.
bool CZeCriticalQueue::retireDetached(CZeSemaObject* object) {
  for (size_t i = 0; i < m_detached.size(); ++i) {
    if (m_detached[i] != object) continue;
    m_detached.erase(m_detached.begin() + static_cast<long>(i));
    try {
      m_spares.push_back(object);
    } catch (const std::bad_alloc&) {
      delete object;
    }
    return true;
  }
  return false;
}

void CZeCriticalQueue::ResetResourceCount() {
  detachLentObjects();
  m_writePos = 0;
  m_readPos = 0;
  if (m_resourceCount > 0) m_writeSema->Release(m_resourceCount);
  while (m_resourceCount > 0) {
    m_readSema->Wait(1);
    --m_resourceCount;
  }
}

void CZeCriticalQueue::ResetResourceCountWithLock() {
  CZeAutoLock lock(m_lock);
  ResetResourceCount();
}

void CZeCriticalQueue::BeginSeek() { m_lock.Enter(); }

void CZeCriticalQueue::EndSeek() {
  ResetResourceCount();
  m_lock.Leave();
}

int CZeCriticalQueue::GetResourceCount() {
  CZeAutoLock lock(m_lock);
  return m_resourceCount;
}

void CZeCriticalQueue::Abort() {
  m_readSema->Close();
  m_writeSema->Close();
}
