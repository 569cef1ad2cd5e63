/*
 * Implements dpprotocol_t's command set over a dpcomm_t that open creates, starts and publishes
 * through the atomic comm_, and close stops and deletes under the command lock. Each command
 * method packs its request bytes and calls run. run takes lock_, checks the line again, puts the
 * code in front and calls transact. transact first drains replies that came since the last
 * command, lets rule_ choose between sending, a resynchronising query or only listening, then
 * calls exchange, which waits against one deadline and lets rule_ judge each frame. lastResponse_,
 * rule_ and stallReported_ are touched only under lock_, or in open, which holds it too.
 */
#include "sinkmonitor/transport/dpprotocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/GuiCall.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned kDefaultTimeoutMs = 2000;
constexpr unsigned kEdidWriteTimeoutMs = 20000;
constexpr unsigned kAuxStepTimeoutMs = 7500;
// The largest request, an E-EDID block write: the code byte, segment, offset and count, then 128
// block bytes, 132 in all, within dpcomm_t::kMaxPayload.
constexpr size_t kMaxRequest = 1 + 3 + kEdidBlockBytes;
constexpr size_t kResponseDataAt = 3;  // [L][0x71][code][data...][checksum]

// Callers choose the byte order: hpd_pulse and aux_sensitivity_step send the low byte first, the
// DPCD commands the high byte first.
uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// The command table: code, time-out, quiet, response data.
const dpprotocol_t::command_t kCommands[] = {
    {sinkcmd::kGetLinkStatus, kDefaultTimeoutMs, false, true},
    {sinkcmd::kEdidReadBlock, kDefaultTimeoutMs, false, true},
    {sinkcmd::kEdidWriteBlock, kEdidWriteTimeoutMs, false, false},
    {sinkcmd::kDpcdRead, kDefaultTimeoutMs, false, true},
    {sinkcmd::kDpcdWrite, kDefaultTimeoutMs, false, false},
    {sinkcmd::kGetFirmwareVersion, kDefaultTimeoutMs, false, true},
    {sinkcmd::kGetHdcpStatus, kDefaultTimeoutMs, true, true},
    {sinkcmd::kSetSinkCapabilities, kDefaultTimeoutMs, false, false},
    {sinkcmd::kGetMsa, kDefaultTimeoutMs, true, true},
    {sinkcmd::kGetDeviceRole, kDefaultTimeoutMs, true, true},
    {sinkcmd::kHpdPulse, kDefaultTimeoutMs, false, false},
    {sinkcmd::kGetVideoCrc, kDefaultTimeoutMs, false, true},
    {sinkcmd::kGetErrorCounts, kDefaultTimeoutMs, false, true},
    {sinkcmd::kGetAudioStatus, kDefaultTimeoutMs, false, true},
    {sinkcmd::kGetSdp, kDefaultTimeoutMs, true, true},
    {sinkcmd::kSetAuxOutputLevel, kDefaultTimeoutMs, false, false},
    {sinkcmd::kAuxSensitivityStep, kAuxStepTimeoutMs, false, true},
};

// A linear search that returns null for a code with no row; every caller dereferences the result,
// so each code passed here must be in kCommands.
const dpprotocol_t::command_t* Row(uint8_t code) {
    for (const auto& c : kCommands)
        if (c.code == code) return &c;
    return nullptr;
}

// Reduces a row to what the reply rule judges by: the code and whether its reply carries data.
dpreplyrule_t::command_t Kind(const dpprotocol_t::command_t& cmd) { return {cmd.code, cmd.data}; }

}  // namespace

dpprotocol_t::dpprotocol_t(QWidget* owner, dpcomm_t::poster_t poster) : owner_(owner), poster_(std::move(poster)) {}

// Closing stops the receiver thread before the members that the frame layer was built from go
// away.
dpprotocol_t::~dpprotocol_t() {
    if (comm_.load()) close();
}

// The frame layer is built and started before the lock is taken; a failed start deletes it and
// leaves the layer closed.
bool dpprotocol_t::open(serialport_t* port) {
    if (comm_.load() || !port) return false;
    auto* comm = new dpcomm_t(poster_, port, debugTextBound_);
    if (!comm->start()) {
        delete comm;
        return false;
    }
    mutexrequest_t held(lock_);
    port_ = port;
    // A new line owes no reply of the last one.
    rule_.clear();
    stallReported_ = false;
    // Published last, after rule_ is cleared, and still under the lock, so a waiting command sees
    // the new line only with a clean rule.
    comm_.store(comm);
    return true;
}

bool dpprotocol_t::close() {
    if (!comm_.load()) return false;
    // No command is in flight while the frame layer goes away.
    mutexrequest_t held(lock_);
    // The check above runs without the lock; the exchange makes two racing closes safe, since the
    // second gets null here and returns false.
    dpcomm_t* comm = comm_.exchange(nullptr);
    port_ = nullptr;
    if (!comm) return false;
    // stop joins the receiver thread, so no frame is queued into the deleted object.
    comm->stop();
    delete comm;
    return true;
}

bool dpprotocol_t::port_lost() const {
    dpcomm_t* comm = comm_.load();
    return comm && comm->port() && comm->port()->is_broken();
}

void dpprotocol_t::set_message_callback(message_callback_t callback) {
    std::lock_guard lk(callbackLock_);
    callback_ = std::move(callback);
}

// The callback is copied under callbackLock_ and called outside it, so a callback that logs or
// sets a new callback does not block on the same std::mutex.
void dpprotocol_t::log(const std::string& text) {
    message_callback_t cb;
    {
        std::lock_guard lk(callbackLock_);
        cb = callback_;
    }
    if (cb) cb(text);
}

void dpprotocol_t::handle_debug_text() {
    dpcomm_t* comm = comm_.load();
    if (!comm) return;
    std::vector<dpcomm_t::debug_text_t> texts;
    // Taking texts ends the outstanding post, so the receiver may post again; with more than one
    // batch (256) waiting, the rest come with a later post.
    comm->take_debug_texts(texts);
    // Taken (and dropped) also while the debug switch is off.
    if (!debug_.load()) return;
    for (const auto& t : texts) {
        if (t.droppedBefore > 0) log(DebugTextsDroppedText(t.droppedBefore));
        log(t.text);
    }
}

// For example 1 gives "... 1 debug text dropped: the window fell behind", and 3 gives "... 3 debug
// texts dropped: ...".
std::string dpprotocol_t::DebugTextsDroppedText(size_t dropped) {
    return "... " + std::to_string(dropped) + (dropped == 1 ? " debug text" : " debug texts") +
           " dropped: the window fell behind";
}

void dpprotocol_t::report_port_not_set() {
    log(kTextPortNotSet);
    // The box belongs to the GUI thread, also when a worker asked for it.
    platform::CallOnGuiThread([this] {
        platform::ShowMessageBox("Communication port not set.", "Error", platform::MsgIcon::Error,
                                 platform::MsgButtons::Ok, owner_);
    });
}

void dpprotocol_t::report_dropped(const uint8_t* frame) {
    if (!debug_.load()) return;
    char text[96];
    // frame[0] is the length L. L = 3 is [3][0x71][checksum] with no code byte; from L = 4 the
    // code sits at index 2.
    if (frame[0] < 4) {
        std::snprintf(text, sizeof text, "Dropped a frame without a response code (length %u).", frame[0]);
    } else {
        std::snprintf(text, sizeof text, "Dropped a reply of code $%02X (length %u).", frame[2], frame[0]);
    }
    log(text);
}

void dpprotocol_t::report_stall() {
    // Logs only on a change: while rule_ stays stalled, repeated calls say nothing, and the first
    // call after it clears logs kTextAnswersAgain.
    if (rule_.stalled() == stallReported_) return;
    stallReported_ = rule_.stalled();
    log(stallReported_ ? kTextStalled : kTextAnswersAgain);
}

void dpprotocol_t::settle_waiting_replies(dpcomm_t* comm) {
    uint8_t reply[packet_t::kDataBytes];
    // A zero wait takes only the frames already queued, so this never blocks the command.
    while (comm->wait_response(reply, 0)) {
        rule_.settle(reply);
        report_dropped(reply);
    }
}

namespace {
// Milliseconds left until `deadline`, rounded up: a time-out never ends early.
long long LeftMs(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    // Rounded up, so 0.3 ms left gives 1 ms of waiting and not a zero wait that would end the
    // time-out early.
    return ceil<milliseconds>(deadline - steady_clock::now()).count();
}
}  // namespace

dpprotocol_t::outcome_t dpprotocol_t::exchange(dpcomm_t* comm, const command_t& cmd, const uint8_t* bytes,
                                               size_t length) {
    if (!comm->send_frame(bytes, length)) return outcome_t::send_failed;
    // One deadline for the whole wait: a dropped frame does not extend it, since each turn waits
    // only what is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cmd.timeoutMs);
    for (;;) {
        const long long left = LeftMs(deadline);
        // The check for left <= 0 comes before the cast, so a negative count never becomes a huge
        // unsigned wait.
        if (left <= 0 || !comm->wait_response(lastResponse_, static_cast<unsigned>(left))) {
            rule_.timed_out(Kind(cmd), cmd.timeoutMs);  // its reply may still come
            return outcome_t::timed_out;
        }
        switch (rule_.judge(Kind(cmd), lastResponse_)) {
            case dpreplyrule_t::verdict_t::take:
                return outcome_t::reply;
            case dpreplyrule_t::verdict_t::nack:
                return outcome_t::nack;
            case dpreplyrule_t::verdict_t::drop:
                report_dropped(lastResponse_);
                break;
        }
    }
}

void dpprotocol_t::listen(dpcomm_t* comm, const command_t& cmd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cmd.timeoutMs);
    uint8_t frame[packet_t::kDataBytes];
    // Runs to the deadline whatever comes; a failed wait only recomputes what is left.
    for (long long left = LeftMs(deadline); left > 0; left = LeftMs(deadline)) {
        if (!comm->wait_response(frame, static_cast<unsigned>(left))) continue;
        rule_.settle(frame);
        report_dropped(frame);
    }
    // The rule is told of the full wait so that it counts toward the lapse of owed replies.
    rule_.listened(cmd.timeoutMs);
}

bool dpprotocol_t::transact(const command_t& cmd, const uint8_t* bytes, size_t length) {
    dpcomm_t* comm = comm_.load();
    settle_waiting_replies(comm);
    outcome_t outcome = outcome_t::reply;
    uint8_t query = 0;
    switch (rule_.before_send(Kind(cmd), query)) {
        case dpreplyrule_t::step_t::send:
            break;
        case dpreplyrule_t::step_t::resync:
            // The query goes out as a one-byte frame, its code alone, under its own row's
            // time-out; only a reply lets the command itself be sent below.
            outcome = exchange(comm, *Row(query), &query, 1);
            if (outcome == outcome_t::nack) outcome = outcome_t::resync_refused;
            break;
        case dpreplyrule_t::step_t::listen:
            report_stall();
            listen(comm, cmd);
            // The command is never sent on this path, and it fails with the time-out text.
            outcome = outcome_t::timed_out;
            break;
    }
    if (outcome == outcome_t::reply) outcome = exchange(comm, cmd, bytes, length);
    // Called after the exchange too, so a reply that clears what is owed is announced at once.
    report_stall();
    const char* failure = nullptr;
    switch (outcome) {
        case outcome_t::reply:
            return true;
        case outcome_t::send_failed:
            failure = kTextSendFailed;
            break;
        case outcome_t::timed_out:
            failure = kTextTimedOut;
            break;
        case outcome_t::nack:
            failure = kTextNack;
            break;
        case outcome_t::resync_refused:
            failure = kTextResyncRefused;
            break;
    }
    if (!cmd.quiet) log(failure);
    return false;
}

bool dpprotocol_t::run(const command_t& cmd, const uint8_t* request, size_t requestBytes, uint8_t* dst,
                       size_t replyBytes, const std::atomic<bool>* cancel) {
    if (!comm_.load()) {
        report_port_not_set();
        return false;
    }
    // With cancel, the wait for the lock can be given up; held() false then means it was
    // cancelled, and no text is logged.
    std::optional<mutexrequest_t> held;
    if (cancel) {
        held.emplace(lock_, *cancel);
        if (!held->held()) return false;
    } else {
        held.emplace(lock_);
    }
    if (!comm_.load()) {  // closed while this command waited for the lock
        if (!cmd.quiet) log(kTextPortNotSet);
        return false;
    }
    uint8_t bytes[kMaxRequest];
    bytes[0] = cmd.code;
    if (requestBytes) std::memcpy(bytes + 1, request, requestBytes);
    if (!transact(cmd, bytes, requestBytes + 1)) return false;

    const size_t length = lastResponse_[0];
    // The data lies between the code and the checksum: L = 8 gives 8 - 3 - 1 = 4 data bytes; L
    // below 4 gives none.
    const size_t dataBytes = length >= kResponseDataAt + 1 ? length - kResponseDataAt - 1 : 0;
    if (cmd.code == sinkcmd::kGetLinkStatus) {
        // As many status bytes as came, at most the record; the rest 0xFF.
        std::memset(dst, 0xFF, kLinkStatusBytes);
        std::memcpy(dst, lastResponse_ + kResponseDataAt, std::min(dataBytes, kLinkStatusBytes));
        return true;
    }
    if (replyBytes == 0) return true;
    if (dataBytes < replyBytes) {
        // Never show stale bytes of an earlier frame as data.
        if (!cmd.quiet) log(kTextTooShort);
        return false;
    }
    // Data beyond replyBytes is ignored.
    std::memcpy(dst, lastResponse_ + kResponseDataAt, replyBytes);
    return true;
}

bool dpprotocol_t::get_link_status(linkstatus_t& status) {
    // Filled through a local, so status is written only on success.
    linkstatus_t out;
    if (!run(*Row(sinkcmd::kGetLinkStatus), nullptr, 0, out.data(), kLinkStatusBytes)) return false;
    status = out;
    return true;
}

bool dpprotocol_t::edid_read_block(uint8_t segment, uint8_t offset, edidblock_t& block) {
    // Segment, offset and a byte count of 128.
    const uint8_t req[] = {segment, offset, static_cast<uint8_t>(kEdidBlockBytes)};
    return run(*Row(sinkcmd::kEdidReadBlock), req, sizeof req, block.data(), kEdidBlockBytes);
}

bool dpprotocol_t::edid_write_block(uint8_t segment, uint8_t offset, const edidblock_t& block) {
    uint8_t req[3 + kEdidBlockBytes] = {segment, offset, static_cast<uint8_t>(kEdidBlockBytes)};
    std::memcpy(req + 3, block.data(), kEdidBlockBytes);
    return run(*Row(sinkcmd::kEdidWriteBlock), req, sizeof req, nullptr, 0);
}

bool dpprotocol_t::dpcd_read(uint16_t address, uint8_t& value) {
    const uint8_t req[] = {Hi(address), Lo(address)};  // DPCD address high byte first
    return run(*Row(sinkcmd::kDpcdRead), req, sizeof req, &value, 1);
}

bool dpprotocol_t::dpcd_write(uint16_t address, uint8_t value) {
    const uint8_t req[] = {Hi(address), Lo(address), value};
    return run(*Row(sinkcmd::kDpcdWrite), req, sizeof req, nullptr, 0);
}

bool dpprotocol_t::get_firmware_version(firmwareversion_t& version) {
    return run(*Row(sinkcmd::kGetFirmwareVersion), nullptr, 0, version.data(), kVersionChars);
}

bool dpprotocol_t::get_hdcp_status(hdcpstatus_t& status, const std::atomic<bool>* cancel) {
    return run(*Row(sinkcmd::kGetHdcpStatus), nullptr, 0, status.data(), kHdcpStatusBytes, cancel);
}

bool dpprotocol_t::set_sink_capabilities(uint8_t maxLanes, uint8_t maxRateCode, uint8_t framing) {
    const uint8_t req[] = {maxLanes, maxRateCode, framing};
    return run(*Row(sinkcmd::kSetSinkCapabilities), req, sizeof req, nullptr, 0);
}

bool dpprotocol_t::get_msa(msarecord_t& record, const std::atomic<bool>* cancel) {
    return run(*Row(sinkcmd::kGetMsa), nullptr, 0, record.data(), kMsaRecordBytes, cancel);
}

bool dpprotocol_t::get_device_role(uint8_t& role) { return run(*Row(sinkcmd::kGetDeviceRole), nullptr, 0, &role, 1); }

bool dpprotocol_t::hpd_pulse(uint16_t ms) {
    // Low byte first: 300 ms goes out as 0x2C, 0x01.
    const uint8_t req[] = {Lo(ms), Hi(ms)};
    return run(*Row(sinkcmd::kHpdPulse), req, sizeof req, nullptr, 0);
}

bool dpprotocol_t::get_video_crc(videocrc_t& crc) {
    return run(*Row(sinkcmd::kGetVideoCrc), nullptr, 0, crc.data(), kVideoCrcBytes);
}

bool dpprotocol_t::get_error_counts(bool reset, errorcounts_t& counts) {
    const uint8_t req[] = {static_cast<uint8_t>(reset ? 1 : 0)};
    return run(*Row(sinkcmd::kGetErrorCounts), req, sizeof req, counts.data(), kErrorCountBytes);
}

bool dpprotocol_t::get_audio_status(audiostatus_t& status) {
    return run(*Row(sinkcmd::kGetAudioStatus), nullptr, 0, status.data(), kAudioStatusBytes);
}

bool dpprotocol_t::get_sdp(sdprecord_t& record, const std::atomic<bool>* cancel) {
    return run(*Row(sinkcmd::kGetSdp), nullptr, 0, record.data(), kSdpRecordBytes, cancel);
}

bool dpprotocol_t::set_aux_output_level(uint8_t levelCode) {
    const uint8_t req[] = {levelCode};
    return run(*Row(sinkcmd::kSetAuxOutputLevel), req, sizeof req, nullptr, 0);
}

bool dpprotocol_t::aux_sensitivity_step(uint16_t mvpp, uint8_t& result) {
    // Low byte first, for example 1000 as 0xE8, 0x03; this command has the 7.5 s time-out of its
    // row.
    const uint8_t req[] = {Lo(mvpp), Hi(mvpp)};
    return run(*Row(sinkcmd::kAuxSensitivityStep), req, sizeof req, &result, 1);
}
