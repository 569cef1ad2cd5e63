#pragma once
// The sink monitor's command set. One command at a time runs under the
// command lock, so the GUI thread and the poller never interleave on the
// wire: build the command frame, send it, wait for its response within the
// command's time-out, check it and copy its data out. Failures are message
// texts ("Error: ...") through the owner's callback, except for quiet
// commands. Nothing here throws.
//
// Replies. The sink is taken to answer one command at a time, in order,
// repeating the command code in a reply with data and acknowledging a
// command without data with 0x0C or with its own code. So a command with
// data takes only a reply of its own code, one without data only 0x0C or its
// own code, and a NACK (0x0B) fails it; every other frame, and one too short
// to carry a code, is dropped while the wait goes on within the command's
// time-out (with the debug switch on, the message list names each: its code
// and length). The cost: a sink whose replies carry another code is not
// heard, and its commands fail with the time-out text, never with another
// command's data.
//
// A command that timed out is owed its reply, which is dropped when it
// comes. Where codes cannot tell it from the next command's own, a harmless
// query that is not owed goes first and takes only its own reply; it fails
// the command unsent when it is not answered in time (the time-out text) or
// NACKed ("Error: Device refused the synchronisation query; command not
// sent."). A reply of a command's own code that comes in time while that
// code is not owed clears everything owed: the sink answered in order.
//
// Recovery. Where every query that could resynchronise is owed (the Main
// page's polling during a silence of the sink), nothing is sent: the command
// listens for its time-out, dropping what comes, and fails with the time-out
// text. The assumption that ends this: the sink answers every command within
// the longest time-out of the set (20 s) or never, so an owed reply lapses
// once the waits after it add up to 20 s; a query goes out again then, and
// its reply clears the rest. The line recovers by itself, with no operator
// action; the message list says once when it stalls and once when the sink
// answers again.
//
// What still cannot be told apart: a late reply of the command's own code
// from a sink that answers out of order, and a reply sent twice whose code
// the next command takes too (an E-EDID block's second acknowledgement ends
// the next block's wait; with 0x0C acknowledgements a DPCD write's second
// 71 0C ends an HPD pulse's wait). The rule itself, paragraph by paragraph,
// is dpreplyrule_t's (dpreplyrule.h).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sinkmonitor/transport/dpcomm.h"
#include "sinkmonitor/transport/dpreplyrule.h"
#include "sinkmonitor/transport/mutex.h"
#include "sinkmonitor/transport/serialport.h"

class QWidget;

// Command codes of the sink's command set.
namespace sinkcmd {
constexpr uint8_t kGetLinkStatus = 0x15;
constexpr uint8_t kEdidReadBlock = 0x16;
constexpr uint8_t kEdidWriteBlock = 0x17;
constexpr uint8_t kDpcdRead = 0x1A;
constexpr uint8_t kDpcdWrite = 0x1B;
constexpr uint8_t kGetFirmwareVersion = 0x1C;
constexpr uint8_t kGetHdcpStatus = 0x22;
constexpr uint8_t kSetSinkCapabilities = 0x26;
constexpr uint8_t kGetMsa = 0x27;
constexpr uint8_t kGetDeviceRole = 0x28;
constexpr uint8_t kHpdPulse = 0x29;
constexpr uint8_t kGetVideoCrc = 0x2A;
constexpr uint8_t kGetErrorCounts = 0x2B;
constexpr uint8_t kGetAudioStatus = 0x2D;
constexpr uint8_t kGetSdp = 0x2E;
constexpr uint8_t kSetAuxOutputLevel = 0x31;
constexpr uint8_t kAuxSensitivityStep = 0x38;
constexpr uint8_t kNack = 0x0B;  // response code: corrupted or unknown packet
constexpr uint8_t kAck = 0x0C;   // response code: a command without data was carried out
}  // namespace sinkcmd

// Records of the responses (little-endian numbers).
constexpr size_t kLinkStatusBytes = 17;
constexpr size_t kEdidBlockBytes = 128;
constexpr size_t kVersionChars = 3;
constexpr size_t kHdcpStatusBytes = 2;
constexpr size_t kMsaRecordBytes = 19;
constexpr size_t kVideoCrcBytes = 6;
constexpr size_t kErrorCountBytes = 8;
constexpr size_t kAudioStatusBytes = 13;
constexpr size_t kSdpRecordBytes = 33;

using linkstatus_t = std::array<uint8_t, kLinkStatusBytes>;
using edidblock_t = std::array<uint8_t, kEdidBlockBytes>;
using firmwareversion_t = std::array<uint8_t, kVersionChars>;
using hdcpstatus_t = std::array<uint8_t, kHdcpStatusBytes>;
using msarecord_t = std::array<uint8_t, kMsaRecordBytes>;
using videocrc_t = std::array<uint8_t, kVideoCrcBytes>;
using errorcounts_t = std::array<uint8_t, kErrorCountBytes>;
using audiostatus_t = std::array<uint8_t, kAudioStatusBytes>;
using sdprecord_t = std::array<uint8_t, kSdpRecordBytes>;

class dpprotocol_t {
public:
    using message_callback_t = std::function<void(const std::string&)>;

    // The texts of this layer.
    static constexpr const char* kTextPortNotSet = "Error: Communication port not set.";
    static constexpr const char* kTextSendFailed = "Error: Failed to send data.";
    static constexpr const char* kTextTimedOut = "Error: Reception timeouted. Device doesn't respond.";
    static constexpr const char* kTextNack = "Error: Device reported a corrupted or unknown packet (NACK).";
    static constexpr const char* kTextTooShort = "Error: Device response too short.";
    static constexpr const char* kTextResyncRefused =
        "Error: Device refused the synchronisation query; command not sent.";
    static constexpr const char* kTextStalled =
        "Warning: The device does not answer. Commands fail until it answers again; no action is needed.";
    static constexpr const char* kTextAnswersAgain = "The device answers again.";

    // owner: parent of this layer's message box (may be null); poster: called
    // from the frame layer's receiver thread while debug texts wait.
    explicit dpprotocol_t(QWidget* owner = nullptr, dpcomm_t::poster_t poster = {});
    ~dpprotocol_t();
    dpprotocol_t(const dpprotocol_t&) = delete;
    dpprotocol_t& operator=(const dpprotocol_t&) = delete;

    bool open(serialport_t* port);
    bool close();
    bool connected() const { return comm_.load() != nullptr; }
    // True once the connected port holds an error that makes it unusable
    // (the line hung up, the device went away).
    bool port_lost() const;

    // Takes the waiting debug texts (a batch at most, dpcomm_t::kDebugTextsPerPost)
    // and, while the debug switch is on, logs them, each gap the queue's bound
    // left before a text as DebugTextsDroppedText.
    void handle_debug_text();
    static std::string DebugTextsDroppedText(size_t dropped);
    // The debug-text queue's bound for the next open (tests set a small one).
    void set_debug_text_bound(size_t bound) { debugTextBound_ = bound; }
    void log(const std::string& text);
    void set_message_callback(message_callback_t callback);
    void set_debug(bool on) { debug_.store(on); }
    bool debug() const { return debug_.load(); }
    mutex_t& command_lock() { return lock_; }

    // One operation per command; true on success. A destination is written
    // only on success. The poller passes `cancel` to its queries, so that it
    // can give up waiting for the command lock while it is being stopped.
    bool get_link_status(linkstatus_t& status);
    bool edid_read_block(uint8_t segment, uint8_t offset, edidblock_t& block);
    bool edid_write_block(uint8_t segment, uint8_t offset, const edidblock_t& block);
    bool dpcd_read(uint16_t address, uint8_t& value);
    bool dpcd_write(uint16_t address, uint8_t value);
    bool get_firmware_version(firmwareversion_t& version);
    bool get_hdcp_status(hdcpstatus_t& status, const std::atomic<bool>* cancel = nullptr);
    bool set_sink_capabilities(uint8_t maxLanes, uint8_t maxRateCode, uint8_t framing);
    bool get_msa(msarecord_t& record, const std::atomic<bool>* cancel = nullptr);
    bool get_device_role(uint8_t& role);
    bool hpd_pulse(uint16_t ms);
    bool get_video_crc(videocrc_t& crc);
    bool get_error_counts(bool reset, errorcounts_t& counts);
    bool get_audio_status(audiostatus_t& status);
    bool get_sdp(sdprecord_t& record, const std::atomic<bool>* cancel = nullptr);
    bool set_aux_output_level(uint8_t levelCode);
    bool aux_sensitivity_step(uint16_t mvpp, uint8_t& result);

    // One row of the command table; quiet commands write no failure text.
    struct command_t {
        uint8_t code;
        unsigned timeoutMs;
        bool quiet;
        bool data;  // the reply carries response data (else it is an acknowledgement)
    };

private:
    // Runs one command: lock, transact, copy `replyBytes` bytes of response
    // data to dst (replyBytes 0: no data expected).
    bool run(const command_t& cmd, const uint8_t* request, size_t requestBytes, uint8_t* dst, size_t replyBytes,
             const std::atomic<bool>* cancel = nullptr);
    // How one exchange of a command frame ended.
    enum class outcome_t { reply, send_failed, timed_out, nack, resync_refused };
    bool transact(const command_t& cmd, const uint8_t* bytes, size_t length);
    // Sends one frame and waits for its reply (into lastResponse_), dropping
    // what the reply rule drops.
    outcome_t exchange(dpcomm_t* comm, const command_t& cmd, const uint8_t* bytes, size_t length);
    // Sends nothing and drops what comes within the command's time-out.
    void listen(dpcomm_t* comm, const command_t& cmd);
    // Drops the replies that came before a command was sent.
    void settle_waiting_replies(dpcomm_t* comm);
    // With the debug switch on, names a frame the rule dropped.
    void report_dropped(const uint8_t* frame);
    // Says once when the line stalls and once when it is in order again.
    void report_stall();
    void report_port_not_set();

    QWidget* const owner_;
    const dpcomm_t::poster_t poster_;
    size_t debugTextBound_ = dpcomm_t::kDebugTextBound;
    mutex_t lock_;
    std::atomic<dpcomm_t*> comm_{nullptr};
    serialport_t* port_ = nullptr;  // the connected port, GUI thread only
    uint8_t lastResponse_[packet_t::kDataBytes] = {};
    // Under the command lock: what is owed, and whether the stall was said.
    dpreplyrule_t rule_;
    bool stallReported_ = false;
    std::atomic<bool> debug_{false};
    std::mutex callbackLock_;
    message_callback_t callback_;
};
