// Loops shared by the calling thread and a helper: every item once, on the caller alone when
// asked for one thread or when nested, and callers on two threads both served.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/parallel.h"

namespace {

// Counts how often each item of [0, count) was visited and checks the chunks' size.
struct Visits {
    // One counter per item, all starting at zero.
    explicit Visits(size_t count) : counts(count) {}
    // The returned body fails the test on an empty range or one longer than chunk, and counts
    // atomically because the helper thread runs chunks at the same time.
    std::function<void(size_t, size_t)> Work(size_t chunk) {
        return [this, chunk](size_t begin, size_t end) {
            EXPECT_LT(begin, end);
            EXPECT_LE(end - begin, chunk);
            for (size_t i = begin; i < end; i++) counts[i].fetch_add(1);
        };
    }
    bool EachOnce() const {
        for (const auto& c : counts)
            if (c.load() != 1) return false;
        return true;
    }
    std::vector<std::atomic<int>> counts;
};

// Sets the thread count for one test and puts it back to one on exit, so later tests start from a
// single thread.
struct Threads {
    explicit Threads(int n) { SetParallelThreads(n); }
    ~Threads() { SetParallelThreads(1); }
};

}  // namespace

TEST(Parallel, EveryItemOnceWhateverTheCountAndChunk) {
    Threads two(2);
    // Chunk 0 is checked against chunks of at most one item, and count 0 must finish with nothing
    // to visit.
    for (size_t count : {0u, 1u, 7u, 4096u, 4097u, 100000u})
        for (size_t chunk : {0u, 1u, 1000u, 4096u}) {
            Visits visits(count);
            ParallelFor(count, chunk, visits.Work(chunk ? chunk : 1));
            EXPECT_TRUE(visits.EachOnce()) << count << " in chunks of " << chunk;
        }
}

TEST(Parallel, OneThreadRunsOnTheCaller) {
    Threads one(1);
    const std::thread::id caller = std::this_thread::get_id();
    // With one thread, every chunk must run on the calling thread.
    ParallelFor(10000, 100, [&](size_t, size_t) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

TEST(Parallel, NestedLoopsAndTwoCallersComplete) {
    Threads two(2);
    Visits outer(64), inner(64 * 1000);
    // Each outer chunk runs a whole inner loop; the index i * 1000 + k gives every pair of outer
    // and inner items its own counter, so the test proves nested loops complete and visit each
    // item once.
    ParallelFor(64, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++)
            ParallelFor(1000, 100, [&](size_t b, size_t e) {
                for (size_t k = b; k < e; k++) inner.counts[i * 1000 + k].fetch_add(1);
            });
        outer.Work(1)(begin, end);
    });
    EXPECT_TRUE(outer.EachOnce());
    EXPECT_TRUE(inner.EachOnce());

    Visits first(50000), second(50000);
    // A second thread runs its loops while the main thread runs its own; the offset round * 2500
    // gives each of the 20 rounds its own 2500 counters, covering all 50000.
    std::thread other([&] {
        for (int round = 0; round < 20; round++) ParallelFor(2500, 250, [&](size_t b, size_t e) { second.Work(250)(round * 2500 + b, round * 2500 + e); });
    });
    for (int round = 0; round < 20; round++) ParallelFor(2500, 250, [&](size_t b, size_t e) { first.Work(250)(round * 2500 + b, round * 2500 + e); });
    other.join();
    EXPECT_TRUE(first.EachOnce());
    EXPECT_TRUE(second.EachOnce());
}
