#pragma once
// A blocking first-in-first-out queue of object_t for hand-over between
// threads. push hands the element to the queue, pop hands it to the caller,
// who destroys it. The count of waiting elements is the list itself, so it
// always matches the contents, also after a flush.
//
// A queue may be bounded: a push beyond the bound drops the oldest element
// and counts it, and the next pop tells how many went before the element it
// returns. Every operation holds the lock only for constant-time work.
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "sinkmonitor/transport/objectlist.h"

class objectbuffer_t {
public:
    // bound: the most elements held (0: no bound).
    explicit objectbuffer_t(size_t bound = 0) : bound_(bound) {}
    ~objectbuffer_t();
    objectbuffer_t(const objectbuffer_t&) = delete;
    objectbuffer_t& operator=(const objectbuffer_t&) = delete;

    void push(object_t* element);
    // Waits up to ms for an element; the oldest one, removed from the queue,
    // or nullptr when none came in time. dropped (when given) receives the
    // number of elements the bound dropped since the last pop that asked,
    // all of them older than the element returned.
    object_t* pop(unsigned ms, size_t* dropped = nullptr);
    size_t count();
    // Destroys every queued element.
    void flush();

private:
    const size_t bound_;
    std::mutex lock_;
    std::condition_variable available_;
    objectlist_t list_;  // not owning: a pop hands the element over
    size_t dropped_ = 0;
};
