/*
 * Hands out equal-sized aligned blocks from a free list under a mutex and allocates another chunk
 * when the list is empty. Chunks are freed only by the destructor, so no block may outlive the
 * pool.
 */
#include <duvizeziru/core/memory_pool.h>

#include <stdlib.h>

#include <new>

namespace {

// posix_memalign needs a power of two: 20 becomes 32, and 65536 is the ceiling.
unsigned roundAlignment(unsigned alignment) {
  unsigned a = 8;
  while (a < alignment && a < (1u << 16)) a <<= 1;
  return a;
}

}  // namespace

CZeMemoryPool::CZeMemoryPool(unsigned blockSize, unsigned blocksPerChunk, unsigned alignment)
    : m_alignment(roundAlignment(alignment)) {
  unsigned size = blockSize < 1 ? 1 : blockSize;
  // Rounding up keeps every block in a chunk aligned: 100 at alignment 32 takes 128.
  m_blockSize = (size + m_alignment - 1) / m_alignment * m_alignment;
  m_blocksPerChunk = blocksPerChunk < 1 ? 1 : blocksPerChunk;
}

CZeMemoryPool::~CZeMemoryPool() {
  for (void* chunk : m_chunks) free(chunk);
}

// The caller holds m_mutex.
bool CZeMemoryPool::grow() {
  void* chunk = nullptr;
  if (posix_memalign(&chunk, m_alignment, static_cast<size_t>(m_blockSize) * m_blocksPerChunk) != 0)
    return false;
  try {
    m_chunks.push_back(chunk);
    m_free.reserve(m_free.size() + m_blocksPerChunk);
  } catch (const std::bad_alloc&) {
    // If reserve threw, the chunk is already listed and would be freed again by the destructor.
    if (!m_chunks.empty() && m_chunks.back() == chunk) m_chunks.pop_back();
    free(chunk);
    return false;
  }
  char* base = static_cast<char*>(chunk);
  // Pushed backwards so the lowest address is handed out first.
  for (unsigned i = m_blocksPerChunk; i-- > 0;) m_free.push_back(base + size_t(i) * m_blockSize);
  return true;
}

void* CZeMemoryPool::GetMemory(unsigned size) {
  if (size > m_blockSize) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_free.empty() && !grow()) return nullptr;
  void* block = m_free.back();
  m_free.pop_back();
  return block;
}

void CZeMemoryPool::FreeMemory(void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Capacity was reserved when the block's chunk was made: no allocation here.
  m_free.push_back(block);
}

// Counts blocks in use as well as free ones.
size_t CZeMemoryPool::GetCapacity() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_chunks.size() * m_blocksPerChunk;
}
