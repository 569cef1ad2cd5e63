#include "sinkmonitor/transport/objectlist.h"

objectlist_t::objectlist_t() : previous_(&head_), current_(&head_), tail_(&head_), beforeTail_(&head_) {}

objectlist_t::~objectlist_t() { clear(); }

size_t objectlist_t::count() {
    previous_ = beforeTail_;
    current_ = tail_;
    return count_;
}

// Steps i + 1 times from the sentinel; current_ is then element i and
// previous_ the element before it.
bool objectlist_t::seek(size_t i) {
    previous_ = &head_;
    current_ = head_.get_next();
    for (size_t k = 0; current_ && k < i; ++k) {
        previous_ = current_;
        current_ = current_->get_next();
    }
    return current_ != nullptr;
}

object_t* objectlist_t::at(size_t i) { return seek(i) ? current_ : nullptr; }

void objectlist_t::append(object_t* element) {
    if (!element) return;
    // The cursor stays on the element it was linked after, as a walk to the
    // last element would leave it.
    previous_ = beforeTail_;
    current_ = tail_;
    tail_->set_next(element);
    for (object_t* e = element; e; e = e->get_next()) {
        beforeTail_ = tail_;
        tail_ = e;
        ++count_;
    }
}

void objectlist_t::release(object_t* element) {
    if (owning) {
        delete element;
    } else {
        element->set_next(nullptr);
    }
}

void objectlist_t::remove_at(size_t i) {
    if (!seek(i)) return;
    object_t* removed = current_;
    previous_->set_next(removed->get_next());
    --count_;
    if (removed == tail_) {
        // The new last element is the one before; the one before that is
        // found by a walk, which removing the last element has made anyway.
        tail_ = previous_;
        beforeTail_ = &head_;
        for (object_t* e = &head_; e != tail_; e = e->get_next()) beforeTail_ = e;
    } else if (removed == beforeTail_) {
        beforeTail_ = previous_;
    }
    current_ = previous_;
    release(removed);
}

void objectlist_t::clear() {
    while (object_t* first = head_.get_next()) {
        head_.set_next(first->get_next());
        release(first);
    }
    previous_ = current_ = tail_ = beforeTail_ = &head_;
    count_ = 0;
}
