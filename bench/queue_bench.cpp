// Cost of one producer-to-consumer hand-off through a 16-slot ring queue,
// and of looking into an empty one.
#include <benchmark/benchmark.h>

#include <duvizeziru/queue/critical_queue.h>

#include <malloc.h>

#include <thread>

namespace {

class Token : public CZeSemaObject {
public:
  explicit Token(CZeCriticalQueue* owner) : CZeSemaObject(owner) {}
  int64_t value = 0;
};

using TokenQueue = CZeTypedFrameQueue<Token>;

void BM_QueueHandOff(benchmark::State& state) {
  TokenQueue queue(16);
  const int64_t batch = 10000;
  // Warm every slot so the measured loop only reuses pooled objects.
  for (int i = 0; i < 16; ++i) queue.GetWriteResource()->SignalSemaSucceed();
  for (int i = 0; i < 16; ++i) queue.GetReadResource()->SignalSemaSucceed();

  size_t heapBefore = mallinfo2().uordblks;
  int64_t handed = 0;
  for (auto _ : state) {
    std::thread producer([&] {
      for (int64_t i = 0; i < batch; ++i) {
        auto* t = static_cast<Token*>(queue.GetWriteResource());
        t->value = i;
        t->SignalSemaSucceed();
      }
    });
    int64_t sum = 0;
    for (int64_t i = 0; i < batch; ++i) {
      auto* t = static_cast<Token*>(queue.GetReadResource());
      sum += t->value;
      t->SignalSemaSucceed();
    }
    producer.join();
    benchmark::DoNotOptimize(sum);
    handed += batch;
  }
  state.SetItemsProcessed(handed);
  // Heap growth per hand-off (thread start-up aside): should be 0.
  long grown = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heapBefore);
  state.counters["heap_bytes_per_handoff"] =
      handed ? static_cast<double>(grown > 0 ? grown : 0) / handed : 0;
}
BENCHMARK(BM_QueueHandOff)->Unit(benchmark::kMillisecond)->UseRealTime();

// A host looking for a ready frame before it sleeps: the look on an empty
// ring should cost a lock, not a system call.
void BM_QueueLookWhenEmpty(benchmark::State& state) {
  TokenQueue queue(16);
  for (auto _ : state) benchmark::DoNotOptimize(queue.TryGetReadResource(0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueLookWhenEmpty);

}  // namespace

BENCHMARK_MAIN();
