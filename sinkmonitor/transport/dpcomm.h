#pragma once
// The frame layer over one open serialport_t: sends command frames of type
// 0x71 and, on a receiver thread of its own, reads frames without pause and
// sorts them into a response queue (0x71) and a debug-text queue (0x0D).
// While debug texts wait and no post for them is outstanding, the owner's
// poster is called; the post counts as outstanding until the owner takes
// texts (take_debug_texts or format_debug_text), so one post at most is on
// its way however long the owner is behind; posts come kDebugPostGapMs apart
// at least. The poster must only post, never
// block. The debug-text queue is bounded: when the owner falls behind, the
// oldest texts go and the texts taken next say how many.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"
#include "sinkmonitor/transport/objectbuffer.h"
#include "sinkmonitor/transport/packet.h"
#include "sinkmonitor/transport/serialport.h"

class dpcomm_t {
public:
    using poster_t = std::function<void()>;

    static constexpr uint8_t kTypeCommand = 0x71;  // commands and responses
    static constexpr uint8_t kTypeDebugText = 0x0D;
    static constexpr size_t kMaxPayload = 252;
    static constexpr unsigned kMsPerByte = 100;
    static constexpr unsigned kStartTimeoutMs = 2000;
    static constexpr size_t kDebugTextBytes = 200;  // 199 characters and the zero
    // The most debug texts held for the owner: about 16 s of texts at the
    // line's full rate (about 600 a second), 2.9 MB.
    static constexpr size_t kDebugTextBound = 10000;
    // The most debug texts the owner takes for one post, so that one turn of
    // its event loop stays short; a silent line's receive cycle (100 ms)
    // still drains over 2,500 a second, four times the line's rate.
    static constexpr size_t kDebugTextsPerPost = 256;
    // The least time between two posts: at the line's full rate a post then
    // brings a dozen texts and the window paints 50 times a second, not 600.
    static constexpr unsigned kDebugPostGapMs = 20;

    // A debug text taken by the owner, with the number of texts dropped for
    // the bound just before it.
    struct debug_text_t {
        size_t droppedBefore = 0;
        std::string text;
    };

    // debugTextBound: the debug-text queue's bound (tests set a small one).
    dpcomm_t(poster_t poster, serialport_t* port, size_t debugTextBound = kDebugTextBound);
    ~dpcomm_t();
    dpcomm_t(const dpcomm_t&) = delete;
    dpcomm_t& operator=(const dpcomm_t&) = delete;

    bool start();
    void stop();
    bool running() const { return receiver_.Started(); }

    // Builds [n + 3][0x71][payload][checksum] and writes it.
    bool send_frame(const uint8_t* payload, size_t n);
    // The whole next response frame (its L bytes) into destination (256 bytes).
    bool wait_response(uint8_t* destination, unsigned ms);
    // Formats the oldest debug text into destination (kDebugTextBytes).
    bool format_debug_text(char* destination);
    // Takes up to max of the oldest debug texts, formatted, in order; ends
    // the outstanding post. Returns the number taken.
    size_t take_debug_texts(std::vector<debug_text_t>& texts, size_t max = kDebugTextsPerPost);
    size_t debug_texts_waiting();

    serialport_t* port() const { return port_; }

    static uint8_t checksum(const uint8_t* bytes, size_t n);

private:
    bool receive_frame(packet_t* packet);
    void receive_packet();
    void receiver_thread();
    void drop_first_held();
    bool take_debug_text(debug_text_t& out);

    const poster_t poster_;
    serialport_t* const port_;
    const size_t debugTextBound_;
    // Set by the receiver when it posts, cleared by the owner when it takes
    // texts: while set, the receiver posts no other.
    std::atomic<bool> debugPostOutstanding_{false};

    platform::WorkerThread receiver_;

    // Receiver thread only.
    std::chrono::steady_clock::time_point lastPost_{};
    uint8_t buffer_[packet_t::kDataBytes] = {};
    size_t held_ = 0;

    // Created by start, freed by stop; the pointers change only while no
    // receiver thread runs and no command is in flight (the protocol's
    // command lock).
    std::unique_ptr<objectbuffer_t> responses_;
    std::unique_ptr<objectbuffer_t> debugTexts_;
};
