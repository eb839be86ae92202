// SPDX-License-Identifier: MIT
#include "common/side_by_side.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Sizes and runs work split into numbered jobs. ThreadsFor derives a thread count from a byte
// count, so 1.5 MB gives 3 where the cores allow; SideBySide runs the jobs and holds the first
// exception under a mutex until all are done.
std::size_t ThreadsFor(std::size_t bytes) {
  constexpr std::size_t kBytesPerThread = 512 << 10;
  constexpr std::size_t kMostThreads = 16;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / kBytesPerThread, 1, std::min(cores, kMostThreads));
}

void SideBySide(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::mutex mutex;
  std::exception_ptr first;
  auto guarded = [&](std::size_t n) {
    try {
      job(n);
    } catch (...) {
      const std::lock_guard lock(mutex);
      if (!first) first = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    std::size_t started = 1;
    try {
      for (; started < count; ++started) threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
      // Out of threads: the rest run here, one after another.
    }
    if (count > 0) guarded(0);
    for (std::size_t n = started; n < count; ++n) guarded(n);
  }
  // The jthreads were joined as the block above closed, so no job can still write `first` and it
  // is read without the lock.
  if (first) std::rethrow_exception(first);
}
