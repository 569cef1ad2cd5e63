#pragma once
// What the command set does with every reply frame: which frame a waiting
// command takes, which it drops and which fails it; which replies are owed;
// whether a command needs a resynchronising query first, and which; when the
// owed replies are cleared or lapse. It owns no port, thread or clock: the
// command set tells it what was sent, what came and how long a wait lasted,
// and asks it before every send and about every frame.
//
// Replies. The sink answers one command at a time, in order. A reply with
// data repeats the command's code; a command without data is acknowledged
// with 0x0C or with its own code; 0x0B is a NACK. A command with response
// data takes only a reply of its own code, a command without data only 0x0C
// or its own code. A NACK fails the waiting command. Every other frame is
// dropped and the wait goes on, and so is a frame too short to carry a
// response code (L < 4). What this costs: a sink whose replies carry another
// code is not heard; its commands fail with the time-out text, never with
// wrong data.
//
// Owed replies. A command that timed out is owed its reply. A dropped frame
// whose code is that of an owed command, or 0x0C while a command without
// data is owed, is that late reply: the oldest such entry is no longer owed.
// A NACK while anything is owed may be an owed command's: the waiting
// command fails and is owed too. Frames that arrive while no command waits
// are judged in the same way and all dropped.
//
// Resynchronisation. Where codes cannot tell a late reply from the command's
// own (its own code is owed, or it has no data while a command without data
// is owed), one harmless query whose code is not owed goes out first: the
// device role (0x28), else the firmware version (0x1C), else the video CRC
// (0x2A), else the link status (0x15), else the audio status (0x2D); none
// changes anything in the sink. It takes only its own reply, as any command
// with data. When it is not answered in time, or NACKed, the command is not
// sent and the query is owed in turn.
//
// Clearing. The sink answers in order, so a reply of the waiting command's
// own code that comes in time while that code is not owed (a resynchronising
// query's included) shows that everything sent before it has been answered
// or never will be: nothing is owed any more. A NACK or a bare 0x0C clears
// nothing.
//
// Lapse. Where every query that could resynchronise is owed (the sink fell
// silent while the poller went on), no reply can prove the order. The
// command is then not sent; its caller listens for the command's time-out
// instead, dropping what comes. The assumption that ends this: a sink that
// answers in order answers every command within the longest time-out of the
// command set (20 s, an E-EDID block write) or never. Each wait that ends
// without its reply (a time-out or such a listening wait) lasted its
// time-out after every owed command was sent; once those waits add up to
// 20 s for an owed entry, its reply will never come and the entry lapses.
// The first query freed goes out again, and its reply clears the rest.
// While commands cannot be sent for that reason the line is stalled; it is
// in order again once nothing is owed.
//
// What still cannot be told apart: a late reply of the command's own code
// from a sink that answers out of order (after a resynchronisation that it
// answered first); and a reply sent twice whose code the next command takes
// too: an E-EDID block's second acknowledgement ends the next block's wait,
// and with 0x0C acknowledgements a DPCD write's second 71 0C ends an HPD
// pulse's wait.
#include <cstddef>
#include <cstdint>
#include <vector>

class dpreplyrule_t {
public:
    static constexpr uint8_t kNack = 0x0B;
    static constexpr uint8_t kAck = 0x0C;
    // The longest time-out of the command set, after which an owed reply
    // lapses.
    static constexpr unsigned kLapseMs = 20000;
    // At most this many owed replies are kept; a further one lapses the
    // oldest (NACKs owe without waiting, so only a bound keeps the list
    // small).
    static constexpr size_t kMaxOwed = 32;
    // The queries that resynchronise the line, in the order they are chosen:
    // plain reads without request bytes that change nothing in the sink.
    static constexpr uint8_t kResyncQueries[] = {0x28, 0x1C, 0x2A, 0x15, 0x2D};

    // A command as this rule sees it: its code and whether its reply
    // carries data.
    struct command_t {
        uint8_t code;
        bool data;
    };
    // What happens to a frame that comes while a command waits.
    enum class verdict_t { take, drop, nack };
    // What happens before a command is sent: send it, send a query first,
    // or send nothing and listen for its time-out.
    enum class step_t { send, resync, listen };

    // Before `cmd` goes out; `query` is set for step_t::resync.
    step_t before_send(const command_t& cmd, uint8_t& query);
    // A whole frame (byte 0 is its length L) that came while `waiting` waits;
    // a NACK makes `waiting` owed while anything is owed.
    verdict_t judge(const command_t& waiting, const uint8_t* frame);
    // A whole frame that came while no command waits: always dropped.
    void settle(const uint8_t* frame);
    // `cmd` waited `waitedMs` without its reply: it is owed.
    void timed_out(const command_t& cmd, unsigned waitedMs);
    // A listening wait of `waitedMs` ended.
    void listened(unsigned waitedMs);
    // A new line owes nothing.
    void clear();

    // While commands can be neither sent nor resynchronised.
    bool stalled() const { return stalled_; }
    // The codes owed, oldest first.
    std::vector<uint8_t> owed() const;

private:
    struct owed_t {
        command_t cmd;
        unsigned waitedMs;  // waits that ended without it since it was sent
    };
    bool owes_code(uint8_t code) const;
    bool owes_no_data() const;
    // Drops an owed entry the frame's code answers; false when none.
    bool forget_late(uint8_t code);
    void owe(const command_t& cmd);
    void age(unsigned waitedMs);
    void cleared();

    std::vector<owed_t> owed_;
    bool stalled_ = false;
};
