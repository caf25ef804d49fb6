// Loops whose items are independent, shared by the calling thread and one helper thread: both
// take chunks of the items in turn, so a late or busy helper only means the caller does more.
// Nothing runs on the helper until SetParallelThreads(2); with 1 every loop runs on the caller.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

#include <immintrin.h>

// 1 or 2 threads for ParallelFor.
void SetParallelThreads(int threads);

// ParallelFor's loop over more than one chunk.
void ParallelChunks(size_t count, size_t chunk, const std::function<void(size_t begin, size_t end)>& work);

// Calls work(begin, end) for the chunks of [0, count), each at most chunk items, and returns
// when all are done. A loop started inside another one, or while another thread runs one,
// runs on its caller alone. One chunk runs at once, without wrapping work in a function.
template <typename Work>
void ParallelFor(size_t count, size_t chunk, Work&& work) {
    if (count == 0) return;
    if (count <= chunk) {
        work(size_t(0), count);
        return;
    }
    // A reference wrapper: the function holds no copy of the work and allocates nothing.
    ParallelChunks(count, chunk, std::function<void(size_t, size_t)>(std::ref(work)));
}

// How long a thread waiting for work of its kind spins before it sleeps: such work comes in
// quick succession within a frame, and waking a sleeping thread takes longer.
constexpr std::chrono::microseconds kWaitSpin{50};

// Waits under lock until ready() holds, spinning for kWaitSpin first.
template <typename Ready>
void SpinThenWait(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Ready ready) {
    if (!ready()) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kWaitSpin;
        while (!ready() && std::chrono::steady_clock::now() < until)
            for (int i = 0; i < 32 && !ready(); ++i) _mm_pause();
        lock.lock();
    }
    condition.wait(lock, ready);
}
