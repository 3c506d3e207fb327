// Fixed-size block pool: blocks come from chunks that live as long as the
// pool, so a steady state allocates nothing. Thread-safe.
#pragma once

#include <mutex>
#include <vector>

#include <duvizeziru/core/object.h>

class ZE_EXPORT CZeMemoryPool : public CZeObject {
public:
  // blockSize bytes a block, blocksPerChunk blocks each time the pool grows,
  // alignment of every block (rounded up to a power of two, at least 8).
  CZeMemoryPool(unsigned blockSize, unsigned blocksPerChunk, unsigned alignment);
  ~CZeMemoryPool() override;
  CZeMemoryPool(const CZeMemoryPool&) = delete;
  CZeMemoryPool& operator=(const CZeMemoryPool&) = delete;

  // A block of at least size bytes, or null when size is larger than the
  // block size or memory runs out.
  void* GetMemory(unsigned size);
  // Returns a block of this pool; null is ignored.
  void FreeMemory(void* block);
  unsigned GetBlockSize() const { return m_blockSize; }
  // Blocks ever carved from chunks (free or in use).
  size_t GetCapacity();

private:
  bool grow();

  std::mutex m_mutex;
  unsigned m_blockSize;
  unsigned m_blocksPerChunk;
  unsigned m_alignment;
  std::vector<void*> m_chunks;
  std::vector<void*> m_free;
};
