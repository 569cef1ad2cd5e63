#pragma once
// A singly linked list of object_t behind a sentinel head. With `owning`
// set, removing an element destroys it; otherwise removing only unlinks it.
// Not thread-safe: one thread at a time (objectbuffer_t adds the lock).
//
// The list keeps its last element and its length, so append and count cost
// the same however long it is (the debug-text queue can hold thousands of
// texts while the window is behind); at and remove_at walk to their position,
// so the first element is reached at once. The elements' next links belong to
// the list while they are in it: only the list changes them.
#include <cstddef>

#include "sinkmonitor/transport/object.h"

class objectlist_t {
public:
    objectlist_t();
    ~objectlist_t();
    objectlist_t(const objectlist_t&) = delete;
    objectlist_t& operator=(const objectlist_t&) = delete;

    // The number of elements; leaves the cursor on the last element (on the
    // sentinel when the list is empty).
    size_t count();
    object_t* at(size_t i);
    // Links the element after the last one, with the elements its own next
    // chain holds (an element is normally appended with next none).
    void append(object_t* element);
    void remove_at(size_t i);
    void clear();
    bool empty() const { return head_.get_next() == nullptr; }

    // The cursor: the element the last walk stopped at, and the one before it.
    object_t* current() const { return current_; }
    object_t* previous() const { return previous_; }

    bool owning = false;

private:
    bool seek(size_t i);
    void release(object_t* element);

    object_t head_;  // sentinel; its next is the first element
    object_t* previous_ = nullptr;
    object_t* current_ = nullptr;
    object_t* tail_ = nullptr;        // the last element, or the sentinel
    object_t* beforeTail_ = nullptr;  // the element before tail_ (the sentinel when tail_ is)
    size_t count_ = 0;
};
