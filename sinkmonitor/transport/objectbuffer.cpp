/*
 * Keeps a queue on a non-owning objectlist_t. push appends and, past the bound, unlinks the head.
 * pop sleeps on the condition variable until the list is non-empty. flush makes the list owning
 * only while it clears, and the destructor flushes, so elements still queued are destroyed with
 * the buffer.
 */
#include "sinkmonitor/transport/objectbuffer.h"

#include <chrono>

objectbuffer_t::~objectbuffer_t() { flush(); }

void objectbuffer_t::push(object_t* element) {
    if (!element) return;
    object_t* oldest = nullptr;
    {
        std::lock_guard lk(lock_);
        // Cutting the element's next chain makes append link this element alone; a leftover chain
        // would be appended with it and counted too.
        element->set_next(nullptr);
        list_.append(element);
        if (bound_ > 0 && list_.count() > bound_) {
            // With bound 2 and two elements queued, a third push makes the count 3, so element 0
            // (the oldest) is unlinked and counted in dropped_.
            oldest = list_.at(0);
            list_.remove_at(0);
            ++dropped_;
        }
    }
    available_.notify_one();
    delete oldest;  // outside the lock
}

object_t* objectbuffer_t::pop(unsigned ms, size_t* dropped) {
    std::unique_lock lk(lock_);
    // The wait releases the lock, so a waiting pop never blocks a push.
    if (!available_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return !list_.empty(); })) return nullptr;
    object_t* first = list_.at(0);
    list_.remove_at(0);
    if (dropped) {
        *dropped = dropped_;
        dropped_ = 0;
    }
    return first;
}

size_t objectbuffer_t::count() {
    std::lock_guard lk(lock_);
    return list_.count();
}

void objectbuffer_t::flush() {
    std::lock_guard lk(lock_);
    list_.owning = true;
    list_.clear();
    list_.owning = false;
    dropped_ = 0;
}
