// Lists, blocking queues, the receive ring and the command lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "sinkmonitor/transport/mutex.h"
#include "sinkmonitor/transport/objectbuffer.h"
#include "sinkmonitor/transport/objectlist.h"
#include "sinkmonitor/transport/ringbuffer.h"

namespace {

using ms = std::chrono::milliseconds;
using steady = std::chrono::steady_clock;

// An element that counts its live instances, so leaks and double frees show.
struct Tracked : object_t {
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() override { --alive; }
    int value;
    static inline std::atomic<int> alive{0};
};

int ValueAt(objectlist_t& l, size_t i) { return static_cast<Tracked*>(l.at(i))->value; }

TEST(SinkObjectList, EmptyListHasNoElements) {
    objectlist_t l;
    EXPECT_EQ(l.count(), 0u);
    EXPECT_EQ(l.at(0), nullptr);
    l.remove_at(0);  // nothing to remove: nothing happens
    EXPECT_EQ(l.count(), 0u);
}

TEST(SinkObjectList, AppendAtAndRemoveKeepOrder) {
    objectlist_t l;
    l.owning = true;
    for (int i = 0; i < 5; ++i) l.append(new Tracked(i));
    EXPECT_EQ(l.count(), 5u);
    EXPECT_EQ(ValueAt(l, 0), 0);
    EXPECT_EQ(ValueAt(l, 4), 4);
    EXPECT_EQ(l.at(5), nullptr);
    l.remove_at(2);  // middle
    l.remove_at(0);  // head
    l.remove_at(2);  // tail (was element 4)
    l.remove_at(7);  // beyond the end: nothing
    ASSERT_EQ(l.count(), 2u);
    EXPECT_EQ(ValueAt(l, 0), 1);
    EXPECT_EQ(ValueAt(l, 1), 3);
    l.append(new Tracked(9));  // appends after the new tail
    EXPECT_EQ(ValueAt(l, 2), 9);
    EXPECT_EQ(Tracked::alive.load(), 3);
    l.clear();
    EXPECT_EQ(l.count(), 0u);
    EXPECT_EQ(Tracked::alive.load(), 0);
}

// A long list, as the debug-text queue holds while the window is behind:
// count and order hold through removals at every place, and the cursor is
// where each operation leaves it.
TEST(SinkObjectList, ManyElementsKeepCountOrderAndCursor) {
    constexpr int kMany = 20000;
    objectlist_t l;
    l.owning = true;
    EXPECT_EQ(l.count(), 0u);
    EXPECT_EQ(l.current(), l.previous());  // both on the sentinel
    object_t* sentinel = l.current();
    std::vector<object_t*> elements;
    for (int i = 0; i < kMany; ++i) {
        elements.push_back(new Tracked(i));
        l.append(elements.back());
    }
    ASSERT_EQ(l.count(), static_cast<size_t>(kMany));
    EXPECT_EQ(l.current(), elements[kMany - 1]);  // count leaves the cursor on the last element
    EXPECT_EQ(l.previous(), elements[kMany - 2]);
    EXPECT_EQ(ValueAt(l, kMany / 2), kMany / 2);
    EXPECT_EQ(l.at(kMany), nullptr);

    // The first, the last, the one before the last, one in the middle.
    l.remove_at(0);          // value 0
    l.remove_at(kMany - 2);  // the last, value kMany - 1
    l.remove_at(kMany - 4);  // the one before the last, value kMany - 3
    l.remove_at(100);        // value 101
    ASSERT_EQ(l.count(), static_cast<size_t>(kMany - 4));
    EXPECT_EQ(l.current(), elements[kMany - 2]);
    EXPECT_EQ(l.previous(), elements[kMany - 4]);
    // Appending goes after the new last element.
    l.append(new Tracked(-1));
    EXPECT_EQ(l.current(), elements[kMany - 2]);  // the element it was linked after
    EXPECT_EQ(l.count(), static_cast<size_t>(kMany - 3));
    EXPECT_EQ(l.previous(), elements[kMany - 2]);
    std::vector<int> expected;
    for (int i = 1; i < kMany - 3; ++i)
        if (i != 101) expected.push_back(i);
    expected.push_back(kMany - 2);
    expected.push_back(-1);
    std::vector<int> values;
    for (object_t* e = l.at(0); e; e = e->get_next()) values.push_back(static_cast<Tracked*>(e)->value);
    EXPECT_EQ(values, expected);

    // Emptied from the end, the list counts down to nothing; from the front
    // (as a queue pops) likewise.
    for (size_t n = l.count(); n > kMany / 2; --n) l.remove_at(n - 1);
    EXPECT_EQ(l.count(), static_cast<size_t>(kMany / 2));
    object_t* cursor = l.current();  // on the last element left
    EXPECT_EQ(cursor, l.at(kMany / 2 - 1));
    while (l.count() > 0) l.remove_at(0);
    EXPECT_EQ(l.current(), sentinel);
    EXPECT_EQ(Tracked::alive.load(), 0);
    l.append(new Tracked(5));
    EXPECT_EQ(l.count(), 1u);
    EXPECT_EQ(ValueAt(l, 0), 5);
    EXPECT_EQ(l.previous(), sentinel);
}

TEST(SinkObjectList, AnAppendedChainIsCountedWhole) {
    objectlist_t l;
    l.owning = true;
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    a->set_next(b);
    l.append(a);
    l.append(new Tracked(3));
    ASSERT_EQ(l.count(), 3u);
    EXPECT_EQ(ValueAt(l, 2), 3);
    EXPECT_EQ(l.previous(), b);
}

TEST(SinkObjectList, RemovingFromANonOwningListDetachesTheElement) {
    Tracked a(1), b(2), c(3);
    {
        objectlist_t l;
        l.append(&a);
        l.append(&b);
        l.append(&c);
        l.remove_at(1);
        EXPECT_EQ(b.get_next(), nullptr);  // alive, unlinked
        EXPECT_EQ(ValueAt(l, 1), 3);
    }  // the list's end leaves a and c alive too
    EXPECT_EQ(Tracked::alive.load(), 3);
    EXPECT_EQ(a.get_next(), nullptr);
}

TEST(SinkObjectList, DestroyingAnOwningListFreesItsElements) {
    {
        objectlist_t l;
        l.owning = true;
        for (int i = 0; i < 3; ++i) l.append(new Tracked(i));
    }
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(SinkObjectBuffer, PopsInPushOrderAndCountsMatchContents) {
    objectbuffer_t q;
    for (int i = 0; i < 4; ++i) q.push(new Tracked(i));
    EXPECT_EQ(q.count(), 4u);
    for (int i = 0; i < 4; ++i) {
        object_t* e = q.pop(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(static_cast<Tracked*>(e)->value, i);
        EXPECT_EQ(e->get_next(), nullptr);
        delete e;
        EXPECT_EQ(q.count(), 3u - static_cast<size_t>(i));
    }
    EXPECT_EQ(q.pop(0), nullptr);
}

// Nobody pops: the bound keeps the newest elements, and the next pop tells
// how many older ones went before the element it returns.
TEST(SinkObjectBuffer, ABoundedQueueDropsTheOldestAndTellsHowMany) {
    objectbuffer_t q(3);
    for (int i = 0; i < 10; ++i) q.push(new Tracked(i));
    EXPECT_EQ(q.count(), 3u);
    EXPECT_EQ(Tracked::alive.load(), 3);  // the dropped ones are freed
    std::vector<std::pair<int, size_t>> popped;
    for (int k = 0; k < 2; ++k) {
        size_t dropped = 99;
        object_t* e = q.pop(0, &dropped);
        ASSERT_NE(e, nullptr);
        popped.emplace_back(static_cast<Tracked*>(e)->value, dropped);
        delete e;
    }
    q.push(new Tracked(10));
    q.push(new Tracked(11));
    q.push(new Tracked(12));  // drops 9
    for (size_t dropped = 0; object_t* e = q.pop(0, &dropped);) {
        popped.emplace_back(static_cast<Tracked*>(e)->value, dropped);
        delete e;
    }
    const std::vector<std::pair<int, size_t>> expected = {{7, 7}, {8, 0}, {10, 1}, {11, 0}, {12, 0}};
    EXPECT_EQ(popped, expected);
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(SinkObjectBuffer, FlushLeavesNoPhantomElements) {
    objectbuffer_t q;
    for (int i = 0; i < 3; ++i) q.push(new Tracked(i));
    q.flush();
    EXPECT_EQ(q.count(), 0u);
    EXPECT_EQ(Tracked::alive.load(), 0);
    // Nothing left to pop, and a later push is the only element.
    EXPECT_EQ(q.pop(50), nullptr);
    q.push(new Tracked(7));
    object_t* e = q.pop(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<Tracked*>(e)->value, 7);
    delete e;
    EXPECT_EQ(q.pop(0), nullptr);
}

TEST(SinkObjectBuffer, DestroyingAQueueFreesWhatItHolds) {
    {
        objectbuffer_t q;
        for (int i = 0; i < 3; ++i) q.push(new Tracked(i));
    }
    EXPECT_EQ(Tracked::alive.load(), 0);
}

TEST(SinkObjectBuffer, PopWaitsForAPushFromAnotherThread) {
    objectbuffer_t q;
    std::thread producer([&] {
        std::this_thread::sleep_for(ms(100));  // most likely after the pop waits; either order passes
        q.push(new Tracked(42));
    });
    object_t* e = q.pop(10000);
    producer.join();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<Tracked*>(e)->value, 42);
    delete e;
}

TEST(SinkObjectBuffer, PopTimesOutOnAnEmptyQueue) {
    objectbuffer_t q;
    const auto t0 = steady::now();
    EXPECT_EQ(q.pop(200), nullptr);
    EXPECT_GE(steady::now() - t0, ms(190));
}

TEST(SinkObjectBuffer, ManyProducersAndConsumersLoseNothing) {
    objectbuffer_t q;
    constexpr int kPerProducer = 500;
    std::atomic<long> sum{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < 3; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) q.push(new Tracked(p * kPerProducer + i));
        });
    for (int c = 0; c < 2; ++c)
        threads.emplace_back([&] {
            while (taken.load() < 3 * kPerProducer) {
                if (object_t* e = q.pop(20)) {
                    sum += static_cast<Tracked*>(e)->value;
                    ++taken;
                    delete e;
                }
            }
        });
    for (auto& t : threads) t.join();
    const long n = 3 * kPerProducer;
    EXPECT_EQ(sum.load(), n * (n - 1) / 2);
    EXPECT_EQ(q.count(), 0u);
}

std::vector<uint8_t> Iota(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(SinkRingBuffer, HoldsAtMost2047BytesAndDropsTheRest) {
    ringbuffer_t r;
    const auto in = Iota(3000);
    EXPECT_EQ(r.put(in.data(), in.size()), 2047u);
    EXPECT_EQ(r.held(), 2047u);
    std::vector<uint8_t> out(3000);
    EXPECT_EQ(r.get(out.data(), 3000, 10), 2047u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2047, in.begin()));
    EXPECT_EQ(r.held(), 0u);
}

TEST(SinkRingBuffer, KeepsOrderAcrossTheWrap) {
    ringbuffer_t r;
    std::vector<uint8_t> out(2047);
    // Move the indices close to the end, then write across it.
    const auto first = Iota(2000);
    ASSERT_EQ(r.put(first.data(), first.size()), 2000u);
    ASSERT_EQ(r.get(out.data(), 2000, 10), 2000u);
    const auto second = Iota(1500, 7);
    ASSERT_EQ(r.put(second.data(), second.size()), 1500u);
    EXPECT_EQ(r.held(), 1500u);
    ASSERT_EQ(r.get(out.data(), 1500, 10), 1500u);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin()));
}

TEST(SinkRingBuffer, ResetEmptiesItWithoutPhantomBytes) {
    ringbuffer_t r;
    const auto in = Iota(100);
    r.put(in.data(), in.size());
    r.reset();
    EXPECT_EQ(r.held(), 0u);
    uint8_t b[4];
    EXPECT_EQ(r.get(b, 1, 30), 0u);  // nothing counted that is not there
    const uint8_t x[] = {0xAA, 0xBB};
    r.put(x, 2);
    EXPECT_EQ(r.get(b, 4, 30), 2u);
    EXPECT_EQ(b[0], 0xAA);
    EXPECT_EQ(b[1], 0xBB);
}

TEST(SinkRingBuffer, TimeOutRestartsForEveryByte) {
    ringbuffer_t r;
    // Four bytes 600 ms apart: a 2000 ms per-byte time-out never runs out
    // (with room for a busy machine), although the whole read takes longer
    // than one time-out.
    std::thread producer([&] {
        for (uint8_t i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(ms(600));  // fixed: the gap between bytes is what is tested
            r.put(&i, 1);
        }
    });
    uint8_t out[4] = {};
    EXPECT_EQ(r.get(out, 4, 2000), 4u);
    producer.join();
    EXPECT_EQ(out[3], 3);
    // A silent line ends the read within about one per-byte time-out.
    const auto t0 = steady::now();
    EXPECT_EQ(r.get(out, 3, 100), 0u);
    EXPECT_GE(steady::now() - t0, ms(90));
}

TEST(SinkCommandLock, IsRecursiveForItsHolderAndExcludesOthers) {
    mutex_t m;
    std::atomic<bool> otherHasIt{false};
    std::thread other;
    {
        mutexrequest_t outer(m);
        {
            mutexrequest_t inner(m);  // same thread: goes on at once
            other = std::thread([&] {
                mutexrequest_t r(m);
                otherHasIt = true;
            });
            std::this_thread::sleep_for(ms(100));  // fixed, as it shows an absence
            EXPECT_FALSE(otherHasIt.load());
        }
        std::this_thread::sleep_for(ms(100));  // fixed, as it shows an absence
        EXPECT_FALSE(otherHasIt.load());       // one lock still held
    }
    other.join();
    EXPECT_TRUE(otherHasIt.load());
}

TEST(SinkCommandLock, ACancelledWaitGivesUpWithoutTheLock) {
    mutex_t m;
    std::atomic<bool> cancel{false};
    std::atomic<int> result{-1};
    mutexrequest_t held(m);
    std::thread waiter([&] {
        mutexrequest_t r(m, cancel);
        result = r.held() ? 1 : 0;
    });
    std::this_thread::sleep_for(ms(50));  // most likely while the waiter waits; either order passes
    cancel = true;
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

}  // namespace
