#pragma once
// LinkTurns: whose turn it is to use the main window's link. The link serves
// one request at a time and answers another with LINK_BUSY; the window never
// lets a request of its own meet one that is out, so that answer never
// reaches any of them (nor a run, which would take it for a dead port).
//
// Each part of the window holds the link from its request to its last
// completion: the connection sequence from its probe until the pages open
// (or it fails), the link-status query, a DPCD access, the firmware dialog's
// version query or update, an E-EDID transfer from its first block to its
// last, a run's start from its firmware check to that check's completion, and
// the run itself from its preparation to its end. The link is in one of these
// states:
//
//   Free                    nobody holds it
//   Held                    one holder (a run, too) has its request out
//   HeldWithStartWaiting    the holder is short (the link-status query, a
//                           DPCD access) and a start (a run's, an E-EDID
//                           transfer's) waits for it
//   KeptForStart            the holder has released it to the waiting start,
//                           whose own turn has not run yet
//
// Transitions (the window's controls follow every change of holder):
//
//   Take(who)             Free -> Held(who); KeptForStart(who) -> Held(who);
//                         refused otherwise
//   TakeOrWait(who, s)    as Take; else Held(short) -> HeldWithStartWaiting
//                         (s waits); refused otherwise (a long holder, a
//                         start already waiting or kept for)
//   Release(who)          Held(who) -> Free; HeldWithStartWaiting(who) ->
//                         KeptForStart, and the start's own turn is posted;
//                         KeptForStart(who) -> Free; ignored from any other
//   the start's own turn  runs the start, which takes the link with Take or
//                         TakeOrWait for its own holder; a start that does
//                         not take it leaves it Free
//   LinkFreed             -> Free: the holder's request is ended by the
//                         caller, a waiting or kept start is dropped (its
//                         turn, if posted, does nothing); a run keeps its
//                         hold, which only its own end releases
//
// A start's own turn runs in a turn of the event loop of its own (the poster
// given), never inside the completion that released the link (it may ask a
// question first). GUI thread only; it knows nothing of windows or links.
#include <cstdint>
#include <functional>

class LinkTurns {
public:
    enum class Holder {
        None,
        Connection,
        RunStart,  // the run-start firmware check
        Run,       // a run, from its preparation to its end
        LinkStatus,
        Dpcd,
        FirmwareVersion,
        FirmwareUpdate,
        EdidTransfer
    };
    enum class State { Free, Held, HeldWithStartWaiting, KeptForStart };
    enum class Taken { Now, Waiting, Refused };

    // Puts a function in a turn of the event loop of its own.
    using Post = std::function<void(std::function<void()>)>;

    // `post` carries a waiting start's own turn; `holderChanged` is told
    // every change of holder (the link free or not any more).
    LinkTurns(Post post, std::function<void()> holderChanged);
    LinkTurns(const LinkTurns&) = delete;
    LinkTurns& operator=(const LinkTurns&) = delete;

    // Whether a request of `who` may go out now: true after taking the link.
    bool Take(Holder who);
    // As Take for a start. Waiting: `start` runs in a turn of its own once
    // the short holder has released the link, which is kept for `who` until
    // then; the caller keeps what the start is made of and shows it under way.
    Taken TakeOrWait(Holder who, std::function<void()> start);
    void Release(Holder who);
    // The link is freed or replaced. Returns whose request was out on it
    // (None when none was, or when the run holds it: the run ends itself).
    Holder LinkFreed();

    State Now() const { return state_; }
    // The holder, or the start the link is kept for (None while free).
    Holder HolderNow() const { return holder_; }
    // The start that waits for the link (None unless HeldWithStartWaiting).
    Holder WaitingFor() const { return waitingFor_; }
    bool Free() const { return state_ == State::Free; }
    // Holders whose request is short, so that a start may wait for them.
    static bool IsShort(Holder who) { return who == Holder::LinkStatus || who == Holder::Dpcd; }

private:
    void OwnTurn(uint64_t link, const std::function<void()>& start);
    void Set(State state, Holder holder);

    Post post_;
    std::function<void()> holderChanged_;
    State state_ = State::Free;
    Holder holder_ = Holder::None;
    Holder waitingFor_ = Holder::None;
    std::function<void()> waitingStart_;
    uint64_t link_ = 0;  // counts the links freed: a start's turn posted for an earlier one does nothing
};
