#include "cts/engine/LinkTurns.h"

#include <utility>

LinkTurns::LinkTurns(Post post, std::function<void()> holderChanged)
    : post_(std::move(post)), holderChanged_(std::move(holderChanged)) {}

void LinkTurns::Set(State state, Holder holder) {
    const bool changed = holder != holder_;
    state_ = state;
    holder_ = holder;
    if (changed && holderChanged_) holderChanged_();
}

bool LinkTurns::Take(Holder who) {
    if (who == Holder::None) return false;
    if (state_ == State::KeptForStart) {
        // The waiting start that was handed the link takes it.
        if (holder_ != who) return false;
        Set(State::Held, who);
        return true;
    }
    if (state_ != State::Free) return false;
    Set(State::Held, who);
    return true;
}

LinkTurns::Taken LinkTurns::TakeOrWait(Holder who, std::function<void()> start) {
    if (Take(who)) return Taken::Now;
    if (who == Holder::None || state_ != State::Held || !IsShort(holder_)) return Taken::Refused;
    waitingFor_ = who;
    waitingStart_ = std::move(start);
    state_ = State::HeldWithStartWaiting;
    return Taken::Waiting;
}

void LinkTurns::Release(Holder who) {
    if (state_ == State::Free || holder_ != who) return;
    if (state_ != State::HeldWithStartWaiting) {
        Set(State::Free, Holder::None);
        return;
    }
    // The link passes straight to the start that waits for it: no request
    // made after that start's click comes between. The start goes on in a
    // turn of its own; a link freed before then drops it.
    const Holder next = std::exchange(waitingFor_, Holder::None);
    std::function<void()> start = std::exchange(waitingStart_, nullptr);
    Set(State::KeptForStart, next);
    post_([this, link = link_, start = std::move(start)] { OwnTurn(link, start); });
}

void LinkTurns::OwnTurn(uint64_t link, const std::function<void()>& start) {
    if (link != link_ || state_ != State::KeptForStart) return;
    if (start) start();
    // A start that did not take the link (it found its own work ended
    // meanwhile) leaves it free.
    if (link == link_ && state_ == State::KeptForStart) Set(State::Free, Holder::None);
}

LinkTurns::Holder LinkTurns::LinkFreed() {
    ++link_;
    waitingFor_ = Holder::None;
    waitingStart_ = nullptr;
    if (state_ == State::Held && holder_ == Holder::Run) return Holder::None;
    const Holder out = state_ == State::KeptForStart ? Holder::None : holder_;
    Set(State::Free, Holder::None);
    return out;
}
