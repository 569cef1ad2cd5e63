/*
 * Plays an instrument's boot monitor and flash loader at the end of a wire. Framed payloads reach
 * Handle through OnPayload, and each command is refused unless the one before it took effect:
 * debug on, reset, RAM writes, run the loader at 0x0500, erase, then flash blocks. A flash-write
 * header turns the wire over to raw bytes: RawBytesWanted tells how many are wanted, and TakeRaw
 * gathers the header, data and trailer for FinishBlock. Faults are set per step and per
 * occurrence, and each command takes its fault as it arrives. All state is kept under mutex_,
 * while Answer sends replies outside it.
 */
#include "sim/LoaderSim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "link/Crc16.h"
#include "platform/Clock.h"

namespace sim {
namespace {

constexpr uint8_t kAck = 0x0C;
constexpr uint8_t kRefuse = 0x0B;
constexpr size_t kBlockHeader = 8;   // address and length, high byte first
constexpr size_t kBlockTrailer = 4;  // 00 00 crc-high crc-low
// A block whose length is 0 or above this is refused as soon as its header is in.
constexpr uint32_t kMaxBlockData = 500;
constexpr uint32_t kMaxRamData = 250;
// RunCode is accepted only at this address, and only once RAM holds a byte there.
constexpr uint32_t kLoaderEntry = 0x0500;
constexpr uint64_t kBaud = 115200;

// Whether a command with this fault takes effect.
bool Keeps(LoaderSim::Fault f) { return f == LoaderSim::Fault::None || f == LoaderSim::Fault::Hold; }

// A held answer goes out by itself after this, so that a test that fails
// before it lets it go does not hang the simulator's end.
constexpr auto kHoldLimit = std::chrono::minutes(2);

// Reads four bytes high byte first, e.g. 00 00 01 F4 gives 500.
uint32_t Be32(const uint8_t* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Pads with zeros in upper-case hex, e.g. Hex(0x500, 4) gives "0500".
std::string Hex(uint32_t v, int digits) {
    char t[16];
    std::snprintf(t, sizeof t, "%0*X", digits, v);
    return t;
}

}  // namespace

// The occurrence counts from 0 per step, so 0 is the step's first command. Setting the same step
// and occurrence again replaces the earlier fault.
void LoaderSim::SetFault(Step step, Fault fault, int occurrence) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[{step, occurrence}] = fault;
}

void LoaderSim::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

// Clears counts, images, log and progress; faults, pacing and held answers are left as they are.
void LoaderSim::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    counts_.clear();
    log_.clear();
    ram_.clear();
    flash_.clear();
    blocks_.clear();
    debugMode_ = resetDone_ = loaderRunning_ = erased_ = false;
    rawWanted_ = 0;
    commandBytes_ = 0;
    block_.clear();
}

std::map<uint32_t, uint8_t> LoaderSim::RamImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ram_;
}

std::map<uint32_t, uint8_t> LoaderSim::FlashImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_;
}

std::vector<std::pair<uint32_t, uint32_t>> LoaderSim::FlashBlocks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
}

int LoaderSim::Count(Step step) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(step);
    return it == counts_.end() ? 0 : it->second;
}

std::vector<std::string> LoaderSim::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

bool LoaderSim::Erased() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return erased_;
}

void LoaderSim::SetPacedReceive(bool paced) {
    std::lock_guard<std::mutex> lock(mutex_);
    pacedReceive_ = paced;
}

// The caller holds mutex_. The count rises on every call, so Count includes commands that were
// refused or faulted.
LoaderSim::Fault LoaderSim::TakeFault(Step step) {
    const int occurrence = counts_[step]++;
    auto it = faults_.find({step, occurrence});
    return it == faults_.end() ? Fault::None : it->second;
}

LoaderSim::Reply LoaderSim::Done(Fault fault, bool ok) {
    Reply r;
    r.send = true;
    r.fault = fault;
    r.ok = ok && Keeps(fault);
    // When paced, the reply waits for the bytes this command took; the count then restarts at 0
    // for the next command.
    r.wireBytes = pacedReceive_ ? commandBytes_ : 0;
    commandBytes_ = 0;
    return r;
}

size_t LoaderSim::HeldCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

void LoaderSim::ReleaseHeld() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each held answer has a ticket from heldTotal_, and this releases every one taken so far;
    // answers held later wait again.
    releasedUpTo_ = heldTotal_;
    released_.notify_all();
}

void LoaderSim::Answer(const Reply& r, InstrumentWire& wire) {
    if (!r.send) return;
    // Ten bits per byte at 115200 baud, in whole milliseconds: 100 bytes wait 1,000,000 / 115200,
    // which is 8 ms.
    if (r.wireBytes) platform::SleepMs(static_cast<uint32_t>(uint64_t{r.wireBytes} * 10 * 1000 / kBaud));
    if (r.fault == Fault::Hold) {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t ticket = ++heldTotal_;
        ++held_;
        // wait_for gives up mutex_ while it waits, so ReleaseHeld and other commands can run.
        // After kHoldLimit the answer goes out anyway.
        released_.wait_for(lock, kHoldLimit, [&] { return releasedUpTo_ >= ticket; });
        --held_;
    }
    switch (r.fault) {
        case Fault::Silence:
            return;
        case Fault::CloseLine:
            wire.CloseLine();
            return;
        default:
            break;
    }
    const uint8_t reply = r.ok ? kAck : kRefuse;
    wire.SendPayload(&reply, 1);
}

bool LoaderSim::OnPayload(const uint8_t* p, size_t n, InstrumentWire& wire) {
    bool handled = false;
    Reply r;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        r = Handle(p, n, handled);
    }
    Answer(r, wire);
    return handled;
}

LoaderSim::Reply LoaderSim::Handle(const uint8_t* p, size_t n, bool& handled) {
    handled = false;
    if (n == 0) return {};
    auto command = [&](size_t expected) {
        // Expected 0 stands for a variable length of at least 4: command, two address bytes and
        // one data byte.
        handled = expected == 0 ? n >= 4 : n == expected;
        if (handled) commandBytes_ += static_cast<uint32_t>(n + 2);
        return handled;
    };
    switch (p[0]) {
        case 0x09: {  // Debug On
            if (!command(1)) return {};
            Note("DebugOn");
            const Fault f = TakeFault(Step::DebugOn);
            if (Keeps(f)) debugMode_ = true;
            return Done(f, true);
        }
        case 0x20: {  // Reset into the boot monitor (only in debug mode)
            if (!command(2)) return {};
            Note("Reset");
            const Fault f = TakeFault(Step::Reset);
            const bool ok = debugMode_;
            if (ok && Keeps(f)) {
                resetDone_ = true;
                // A reset stops the loader and drops the erase and the RAM image, so a new image
                // must be written before RunCode.
                loaderRunning_ = erased_ = false;
                ram_.clear();
            }
            return Done(f, ok);
        }
        case 0x13: {  // RAM write: address high, address low, 1 to 250 bytes
            if (!command(0)) return {};
            const uint32_t address = (uint32_t{p[1]} << 8) | p[2];
            const uint32_t count = static_cast<uint32_t>(n - 3);
            Note("RamWrite " + Hex(address, 4) + " " + std::to_string(count));
            const Fault f = TakeFault(Step::RamWrite);
            // The write must stay in 16-bit space: 0xFF00 with 250 bytes ends at 0xFFFA, while
            // 0xFFF0 with 20 bytes is refused.
            const bool ok = resetDone_ && count <= kMaxRamData && address + count <= 0x10000;
            if (ok && Keeps(f))
                for (uint32_t i = 0; i < count; ++i) ram_[address + i] = p[3 + i];
            return Done(f, ok);
        }
        case 0x1D: {  // RunCode at a 16-bit address
            if (!command(3)) return {};
            const uint32_t address = (uint32_t{p[1]} << 8) | p[2];
            Note("RunCode " + Hex(address, 4));
            const Fault f = TakeFault(Step::RunCode);
            const bool ok = address == kLoaderEntry && ram_.count(kLoaderEntry) != 0;
            if (ok && Keeps(f)) loaderRunning_ = true;
            return Done(f, ok);
        }
        case 0x19: {  // Erase (FF FF: the whole flash), a loader command
            if (!command(3)) return {};
            Note("Erase");
            const Fault f = TakeFault(Step::Erase);
            // Only FF FF, the whole flash, is accepted.
            const bool ok = loaderRunning_ && p[1] == 0xFF && p[2] == 0xFF;
            if (ok && Keeps(f)) {
                erased_ = true;
                flash_.clear();
                blocks_.clear();
            }
            return Done(f, ok);
        }
        case 0x10: {  // flash-write header: the raw block follows, then the answer
            if (!command(1)) return {};
            // The block's fault is taken now, when the header arrives; the answer waits until
            // TakeRaw has the block.
            blockFault_ = TakeFault(Step::FlashWrite);
            block_.clear();
            rawWanted_ = kBlockHeader;
            return {};
        }
        default:
            return {};
    }
}

size_t LoaderSim::RawBytesWanted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rawWanted_;
}

void LoaderSim::OnRawBytes(const uint8_t* p, size_t n, InstrumentWire& wire) {
    Reply r;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        r = TakeRaw(p, n);
    }
    Answer(r, wire);
}

LoaderSim::Reply LoaderSim::TakeRaw(const uint8_t* p, size_t n) {
    // Bytes beyond those still wanted are not taken here.
    const size_t take = std::min(n, rawWanted_);
    block_.insert(block_.end(), p, p + take);
    rawWanted_ -= take;
    commandBytes_ += static_cast<uint32_t>(take);
    if (rawWanted_ != 0) return {};
    // Exactly eight bytes means the header has just completed; a length of 500 then wants 504
    // more.
    if (block_.size() == kBlockHeader) {
        const uint32_t length = Be32(block_.data() + 4);
        if (length == 0 || length > kMaxBlockData) {
            // A length the loader cannot take: refuse at once and read
            // frames again (the rest of the block is searched as noise).
            Note("FlashWrite " + Hex(Be32(block_.data()), 8) + " " + std::to_string(length));
            block_.clear();
            return Done(blockFault_, false);
        }
        rawWanted_ = length + kBlockTrailer;
        return {};
    }
    return FinishBlock();
}

LoaderSim::Reply LoaderSim::FinishBlock() {
    const uint32_t address = Be32(block_.data());
    const uint32_t length = Be32(block_.data() + 4);
    const uint8_t* data = block_.data() + kBlockHeader;
    // The trailer's first two bytes are zero, so the four read here equal the 16-bit CRC when they
    // are.
    const uint32_t crc = Be32(data + length);
    Note("FlashWrite " + Hex(address, 8) + " " + std::to_string(length));
    // Writing needs a prior erase. blocks_ keeps each written block's address and length in the
    // order they came.
    const bool ok = erased_ && crc == Crc16(data, length);
    if (ok && Keeps(blockFault_)) {
        for (uint32_t i = 0; i < length; ++i) flash_[address + i] = data[i];
        blocks_.emplace_back(address, length);
    }
    block_.clear();
    return Done(blockFault_, ok);
}

}  // namespace sim
