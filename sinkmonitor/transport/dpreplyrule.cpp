#include "sinkmonitor/transport/dpreplyrule.h"

#include <algorithm>

namespace {
constexpr size_t kCodeAt = 2;    // [L][0x71][code][data...][checksum]
constexpr size_t kMinReply = 4;  // L of a frame that carries a response code
}  // namespace

bool dpreplyrule_t::owes_code(uint8_t code) const {
    return std::any_of(owed_.begin(), owed_.end(), [&](const owed_t& o) { return o.cmd.code == code; });
}

bool dpreplyrule_t::owes_no_data() const {
    return std::any_of(owed_.begin(), owed_.end(), [](const owed_t& o) { return !o.cmd.data; });
}

std::vector<uint8_t> dpreplyrule_t::owed() const {
    std::vector<uint8_t> codes;
    for (const owed_t& o : owed_) codes.push_back(o.cmd.code);
    return codes;
}

// Resynchronisation, and the listening wait where every query is owed.
dpreplyrule_t::step_t dpreplyrule_t::before_send(const command_t& cmd, uint8_t& query) {
    const bool ambiguous = owes_code(cmd.code) || (!cmd.data && owes_no_data());
    if (!ambiguous) return step_t::send;
    for (uint8_t q : kResyncQueries) {
        if (!owes_code(q)) {
            query = q;
            return step_t::resync;
        }
    }
    stalled_ = true;
    return step_t::listen;
}

// Owed replies: the oldest entry that the code answers, its own code or a
// 0x0C of a command without data.
bool dpreplyrule_t::forget_late(uint8_t code) {
    auto it = std::find_if(owed_.begin(), owed_.end(),
                           [&](const owed_t& o) { return o.cmd.code == code || (code == kAck && !o.cmd.data); });
    if (it == owed_.end()) return false;
    owed_.erase(it);
    if (owed_.empty()) cleared();
    return true;
}

dpreplyrule_t::verdict_t dpreplyrule_t::judge(const command_t& waiting, const uint8_t* frame) {
    // Replies: too short to carry a code, dropped.
    if (frame[0] < kMinReply) return verdict_t::drop;
    const uint8_t code = frame[kCodeAt];
    if (code == kNack) {
        // Owed replies: the NACK may be an owed command's.
        if (!owed_.empty()) owe(waiting);
        return verdict_t::nack;
    }
    const bool own = code == waiting.code;
    if (own || (!waiting.data && code == kAck)) {
        // Clearing: only the command's own code proves the order.
        if (own && !owes_code(code)) cleared();
        return verdict_t::take;
    }
    forget_late(code);
    return verdict_t::drop;
}

void dpreplyrule_t::settle(const uint8_t* frame) {
    if (frame[0] >= kMinReply) forget_late(frame[kCodeAt]);
}

void dpreplyrule_t::timed_out(const command_t& cmd, unsigned waitedMs) {
    age(waitedMs);
    owe(cmd);
}

void dpreplyrule_t::listened(unsigned waitedMs) { age(waitedMs); }

void dpreplyrule_t::clear() { cleared(); }

void dpreplyrule_t::owe(const command_t& cmd) {
    if (owed_.size() == kMaxOwed) owed_.erase(owed_.begin());
    owed_.push_back({cmd, 0});
}

// Lapse: an entry whose later waits add up to the longest time-out.
void dpreplyrule_t::age(unsigned waitedMs) {
    for (owed_t& o : owed_) o.waitedMs = std::min(kLapseMs, o.waitedMs + waitedMs);
    owed_.erase(std::remove_if(owed_.begin(), owed_.end(), [](const owed_t& o) { return o.waitedMs >= kLapseMs; }),
                owed_.end());
    if (owed_.empty()) cleared();
}

void dpreplyrule_t::cleared() {
    owed_.clear();
    stalled_ = false;
}
