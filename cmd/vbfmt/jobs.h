// Work on many files at once with the results taken in order: a fixed set
// of threads, and never more than a window of results waiting, so memory
// stays bounded however many files there are.
#ifndef VBINDENT_CMD_VBFMT_JOBS_H_
#define VBINDENT_CMD_VBFMT_JOBS_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace vbfmt {

// Calls `work(i, t)` for every i in [0, count) on `threads` threads, t
// being the number of the thread (from 0) that calls it, and
// `take(i, result)` on the calling thread for i = 0, 1, 2 ... in order, as
// soon as the result of i is there. No item starts while `window` or more
// items before it are done but not yet taken.
// Where no thread can be started, the calling thread does all the work, as
// thread 0. Precondition: threads >= 1, window >= threads; `work` may run
// on any thread and must not throw.
template <typename Result, typename Work, typename Take>
void runInOrder(std::size_t count, std::size_t threads, std::size_t window, Work work, Take take) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> slots(window);
  std::size_t next = 0;   // the next item to start
  std::size_t taken = 0;  // the items taken so far
  auto worker = [&](std::size_t thread) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return next >= count || next < taken + window; });
      if (next >= count) return;
      const std::size_t item = next++;
      lock.unlock();
      Result result = work(item, thread);
      lock.lock();
      slots[item % window] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  try {
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker, t);
  } catch (const std::system_error&) {
    // Fewer threads than asked for do the same work; with none to be had,
    // this one does it all.
    if (pool.empty()) {
      for (; taken < count; ++taken) {
        Result result = work(taken, std::size_t{0});
        take(taken, result);
      }
      return;
    }
  }
  for (; taken < count;) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return slots[taken % window].has_value(); });
    Result result = std::move(*slots[taken % window]);
    slots[taken % window].reset();
    lock.unlock();
    take(taken, result);
    lock.lock();
    ++taken;
    changed.notify_all();
  }
  for (std::thread& thread : pool) thread.join();
}

}  // namespace vbfmt

#endif  // VBINDENT_CMD_VBFMT_JOBS_H_
