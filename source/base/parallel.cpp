/*
 * Shares loops between the caller and one helper thread, which is created on the first shared
 * loop. ParallelChunks runs a loop on its caller alone when it is nested, when another thread's
 * loop holds the run mutex, when one thread is set, or when there is a single chunk. Otherwise
 * Helper::Run publishes the loop under the mutex with a new loop number and wakes the helper. It
 * then claims chunks itself and waits until no claimed chunk is still running.
 */
#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

using Work = std::function<void(size_t, size_t)>;

// Set on a thread running a shared loop's chunks: loops inside them run alone.
thread_local bool inLoop = false;

// The helper thread and the loop it shares. Chunks are claimed under the mutex with the loop's
// number, so a helper that wakes late never takes a chunk of a later loop.
class Helper {
public:
    Helper() : thread_(&Helper::Loop, this) {}
    ~Helper() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void Run(size_t count, size_t chunk, const Work& work) {
        unsigned loop;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = &work;
            count_ = count;
            chunk_ = chunk;
            // Rounded up: 10 items in chunks of 4 give 3 chunks, [0,4), [4,8) and [8,10).
            chunks_ = (count + chunk - 1) / chunk;
            next_ = 0;
            loop = loop_.load(std::memory_order_relaxed) + 1;
            loop_.store(loop, std::memory_order_relaxed);
        }
        wake_.notify_one();
        RunClaimed(loop);
        std::unique_lock<std::mutex> lock(mutex_);
        // The caller has already found no chunk left, so once inFlight is zero this loop is
        // finished and work may go out of scope.
        SpinThenWait(lock, done_, [&] { return inFlight_.load(std::memory_order_relaxed) == 0; });
    }

private:
    bool Claim(unsigned loop, const Work** work, size_t* begin, size_t* end) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A stale loop number, or no chunk left, ends the claiming.
        if (loop_.load(std::memory_order_relaxed) != loop || next_ >= chunks_) return false;
        *work = work_;
        *begin = next_ * chunk_;
        *end = std::min(count_, *begin + chunk_);
        ++next_;
        // Counted under the same lock as the claim, so Run's wait cannot see zero while a claimed
        // chunk is pending.
        inFlight_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    void RunClaimed(unsigned loop) {
        const Work* work;
        size_t begin, end;
        while (Claim(loop, &work, &begin, &end)) {
            (*work)(begin, end);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                inFlight_.fetch_sub(1, std::memory_order_relaxed);
            }
            done_.notify_one();
        }
    }

    void Loop() {
        // The helper thread stays marked for good, so loops started inside its chunks run on it
        // alone.
        inLoop = true;
        unsigned seen = 0;
        auto ready = [&] { return quit_.load(std::memory_order_relaxed) || loop_.load(std::memory_order_relaxed) != seen; };
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            SpinThenWait(lock, wake_, ready);
            // Quit is checked before any new loop is taken; the unique_lock releases the mutex on
            // return.
            if (quit_) return;
            seen = loop_.load(std::memory_order_relaxed);
            // Unlocked while running, so the caller can claim chunks at the same time.
            lock.unlock();
            RunClaimed(seen);
            lock.lock();
        }
    }

    std::mutex mutex_;  // guards the loop's fields; the atomics are written under it too
    std::condition_variable wake_, done_;
    const Work* work_ = nullptr;
    size_t count_ = 0, chunk_ = 1, chunks_ = 0, next_ = 0;
    std::atomic<unsigned> loop_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<bool> quit_{false};
    std::thread thread_;  // last: starts after the fields above exist
};

std::mutex& RunMutex() {
    static std::mutex mutex;
    return mutex;
}

int& Threads() {
    static int threads = 1;
    return threads;
}

Helper& TheHelper() {
    static Helper helper;
    return helper;
}

}  // namespace

void SetParallelThreads(int threads) {
    std::lock_guard<std::mutex> lock(RunMutex());
    // 2 or more gives 2; anything else, 0 and negatives included, gives 1.
    Threads() = threads >= 2 ? 2 : 1;
}

void ParallelChunks(size_t count, size_t chunk, const Work& work) {
    if (count == 0) return;
    chunk = std::max<size_t>(chunk, 1);
    std::unique_lock<std::mutex> lock(RunMutex(), std::defer_lock);
    // try_lock is used instead of waiting: while another thread's loop runs, this one runs alone
    // at once.
    if (inLoop || !lock.try_lock() || Threads() < 2 || count <= chunk) {
        if (lock.owns_lock()) lock.unlock();
        for (size_t begin = 0; begin < count; begin += chunk) work(begin, std::min(count, begin + chunk));
        return;
    }
    // Marks the caller too, so a loop started inside work on this thread runs inline instead of
    // locking again.
    inLoop = true;
    TheHelper().Run(count, chunk, work);
    inLoop = false;
}
