// Whose turn it is to use the window's link, without a window or a link:
// every state against every event, with what is posted or refused and where
// the link goes. A start's own turn is posted into the test's queue, so the
// test decides when it runs. Every row also carries a turn posted for an
// earlier link (freed since), which must never run its start, and after the
// event every turn still queued runs and changes nothing more.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>

#include "cts/engine/LinkTurns.h"

namespace {

using Holder = LinkTurns::Holder;

// Checks a LinkTurns against a table. Each row names a starting state, an event and the expected
// result. Reach builds the starting state through real Take, TakeOrWait, Release and LinkFreed
// calls. Play applies the event and returns a short text. The test then compares that text, the
// state text from Where, whether the told callback fired, and Free() against the row. LinkTurns
// gets two callbacks: one appends each posted turn to posted_, the other counts told_, so no turn
// runs until RunPosted empties the queue. A second test checks that kRows has exactly one row for
// each state and event pair.
const char* NameOf(Holder h) {
    switch (h) {
        case Holder::None:
            return "None";
        case Holder::Connection:
            return "Connection";
        case Holder::RunStart:
            return "RunStart";
        case Holder::Run:
            return "Run";
        case Holder::LinkStatus:
            return "LinkStatus";
        case Holder::Dpcd:
            return "Dpcd";
        case Holder::FirmwareVersion:
            return "FirmwareVersion";
        case Holder::FirmwareUpdate:
            return "FirmwareUpdate";
        case Holder::EdidTransfer:
            return "EdidTransfer";
    }
    return "";
}

// The printed names differ from these enumerators: HeldShort prints as HeldByDpcd and HeldLong as
// HeldByFirmwareUpdate, after the holders Reach uses. The coverage test casts 0 to 5 back into
// this enum, so the enumerators must keep their default values.
enum class From { Free, HeldShort, HeldLong, StartWaiting, KeptForStart, HeldByRun };
// Cast by index in the coverage test, so kEvents there must equal the number of enumerators (10)
// and none may be given an explicit value.
enum class Event {
    TakeRunStart,
    TakeLinkStatus,
    TakeOrWaitRunStart,
    TakeOrWaitEdidTransfer,
    ReleaseDpcd,
    ReleaseRunStart,
    ReleaseRun,
    OwnTurnStartTakes,
    OwnTurnStartDeclines,
    LinkFreed,
};

// Its result, joined with the event name, forms the instantiated test name and the PrintTo text,
// so each name must be unique and usable as a test name.
const char* NameOf(From s) {
    switch (s) {
        case From::Free:
            return "Free";
        case From::HeldShort:
            return "HeldByDpcd";
        case From::HeldLong:
            return "HeldByFirmwareUpdate";
        case From::StartWaiting:
            return "HeldByDpcdWithRunStartWaiting";
        case From::KeptForStart:
            return "KeptForRunStart";
        case From::HeldByRun:
            return "HeldByRun";
    }
    return "";
}
const char* NameOf(Event e) {
    switch (e) {
        case Event::TakeRunStart:
            return "TakeRunStart";
        case Event::TakeLinkStatus:
            return "TakeLinkStatus";
        case Event::TakeOrWaitRunStart:
            return "TakeOrWaitRunStart";
        case Event::TakeOrWaitEdidTransfer:
            return "TakeOrWaitEdidTransfer";
        case Event::ReleaseDpcd:
            return "ReleaseDpcd";
        case Event::ReleaseRunStart:
            return "ReleaseRunStart";
        case Event::ReleaseRun:
            return "ReleaseRun";
        case Event::OwnTurnStartTakes:
            return "OwnTurnStartTakes";
        case Event::OwnTurnStartDeclines:
            return "OwnTurnStartDeclines";
        case Event::LinkFreed:
            return "LinkFreed";
    }
    return "";
}

// One expected transition; the initializer order in kRows follows these fields.
struct Row {
    From from;
    Event event;
    // Compared as a string with Where(), so it must match that spelling exactly, e.g. "Held Dpcd,
    // RunStart waits".
    const char* next;     // where the link is after the event
    // Compared with Play's text: "taken"/"refused" for Take, "now"/"waiting"/"refused" for
    // TakeOrWait, "posted"/"-" for a release, "start ran"/"nothing ran" for the own-turn events,
    // "ended <holder>" for LinkFreed.
    const char* outcome;  // what the event answered, posted or ran
    // Compared with told_ > 0, so only whether the callback fired counts, not how often.
    bool told;            // the holder changed (the window's controls follow)
};
// gtest uses this to print the parameter in failure messages; it matches the instantiated name.
void PrintTo(const Row& r, std::ostream* os) { *os << NameOf(r.from) << "_" << NameOf(r.event); }

// The states reached from Free, each with the start of the waiting states
// being a run's start.
class Turns : public ::testing::TestWithParam<Row> {
protected:
    // The post callback queues each turn instead of running it. The told callback only counts, so
    // a notification's effect can be checked after the event.
    LinkTurns turns_{[this](std::function<void()> turn) { posted_.push_back(std::move(turn)); }, [this] { ++told_; }};
    std::deque<std::function<void()>> posted_;
    int told_ = 0;
    // Read by the start's turn at the moment it runs. Play sets it for the own-turn events, and
    // the test sets it to true before draining the leftover turns.
    bool startTakes_ = false;
    // startRuns_ counts runs of a run start's callback; staleRuns_ counts runs of the EdidTransfer
    // waiter left from the freed link and must stay 0.
    int startRuns_ = 0, staleRuns_ = 0;

    // Builds the start callback passed with TakeOrWait(RunStart). When its turn runs it counts
    // itself and takes RunStart only if startTakes_ is set. Declining leaves the kept link
    // unclaimed, which the KeptForStart rows expect to end Free.
    std::function<void()> RunStart() {
        return [this] {
            ++startRuns_;
            if (startTakes_) turns_.Take(Holder::RunStart);
        };
    }

    // Every path begins by leaving one stale turn in posted_. The start states then add their own
    // turn behind it, so the queue holds 1 item, or 2 for KeptForStart.
    void Reach(From from) {
        // A start handed the link, then the link freed before its turn ran:
        // that turn stays queued in every row and must never run the start.
        ASSERT_TRUE(turns_.Take(Holder::Dpcd));
        // EdidTransfer must wait because Dpcd holds the link; its callback only counts, so any run
        // of it shows up in staleRuns_.
        ASSERT_EQ(turns_.TakeOrWait(Holder::EdidTransfer, [this] { ++staleRuns_; }), LinkTurns::Taken::Waiting);
        turns_.Release(Holder::Dpcd);
        ASSERT_EQ(posted_.size(), 1u);
        // Freed only after the release posted the waiter's turn, so that turn belongs to a link
        // that no longer exists.
        turns_.LinkFreed();
        switch (from) {
            case From::Free:
                break;
            case From::HeldShort:
                ASSERT_TRUE(turns_.Take(Holder::Dpcd));
                break;
            case From::HeldLong:
                ASSERT_TRUE(turns_.Take(Holder::FirmwareUpdate));
                break;
            case From::StartWaiting:
                ASSERT_TRUE(turns_.Take(Holder::Dpcd));
                // The start waits behind Dpcd; nothing is posted yet, so the queue still holds
                // only the stale turn.
                ASSERT_EQ(turns_.TakeOrWait(Holder::RunStart, RunStart()), LinkTurns::Taken::Waiting);
                break;
            case From::KeptForStart:
                ASSERT_TRUE(turns_.Take(Holder::Dpcd));
                ASSERT_EQ(turns_.TakeOrWait(Holder::RunStart, RunStart()), LinkTurns::Taken::Waiting);
                // Releasing Dpcd while a start waits posts the start's turn (size 2) and keeps the
                // link for it rather than freeing it.
                turns_.Release(Holder::Dpcd);
                ASSERT_EQ(posted_.size(), 2u);
                break;
            case From::HeldByRun:
                ASSERT_TRUE(turns_.Take(Holder::Run));
                break;
        }
        // Clears the notifications Reach caused so that told_ reflects only the event under test.
        told_ = 0;
    }

    // Runs every turn queued now.
    void RunPosted() {
        // Swapping first means turns posted while these run go to the emptied posted_ and wait for
        // a later call. Iteration runs over the local copy.
        std::deque<std::function<void()>> now;
        now.swap(posted_);
        for (auto& turn : now) turn();
    }

    // Builds the text that Row::next spells out; HolderNow and WaitingFor are read only in the
    // states that show them.
    std::string Where() const {
        switch (turns_.Now()) {
            case LinkTurns::State::Free:
                return "Free";
            case LinkTurns::State::Held:
                return std::string("Held ") + NameOf(turns_.HolderNow());
            case LinkTurns::State::HeldWithStartWaiting:
                return std::string("Held ") + NameOf(turns_.HolderNow()) + ", " + NameOf(turns_.WaitingFor()) +
                       " waits";
            case LinkTurns::State::KeptForStart:
                return std::string("Kept ") + NameOf(turns_.HolderNow());
        }
        return "";
    }

    static const char* TakenText(LinkTurns::Taken t) {
        switch (t) {
            case LinkTurns::Taken::Now:
                return "now";
            case LinkTurns::Taken::Waiting:
                return "waiting";
            case LinkTurns::Taken::Refused:
                return "refused";
        }
        return "";
    }

    // queued is taken before the event, so a release reports "posted" only if it added a turn.
    // Example: StartWaiting then ReleaseDpcd goes from 1 queued to 2, giving "posted".
    std::string Play(Event e) {
        const size_t queued = posted_.size();
        const auto released = [&](Holder who) {
            turns_.Release(who);
            return std::string(posted_.size() > queued ? "posted" : "-");
        };
        switch (e) {
            case Event::TakeRunStart:
                return turns_.Take(Holder::RunStart) ? "taken" : "refused";
            case Event::TakeLinkStatus:
                return turns_.Take(Holder::LinkStatus) ? "taken" : "refused";
            case Event::TakeOrWaitRunStart:
                return TakenText(turns_.TakeOrWait(Holder::RunStart, RunStart()));
            case Event::TakeOrWaitEdidTransfer:
                // No-op callback: this event checks only the answer and the state, not whether the
                // waiter later runs.
                return TakenText(turns_.TakeOrWait(Holder::EdidTransfer, [] {}));
            case Event::ReleaseDpcd:
                return released(Holder::Dpcd);
            case Event::ReleaseRunStart:
                return released(Holder::RunStart);
            case Event::ReleaseRun:
                return released(Holder::Run);
            case Event::OwnTurnStartTakes:
            case Event::OwnTurnStartDeclines:
                // Both events drain the whole queue, stale turn included, and differ only in
                // whether the start takes. "start ran" depends only on startRuns_, so from
                // KeptForStart both report it while the link ends Held RunStart or Free.
                startTakes_ = e == Event::OwnTurnStartTakes;
                RunPosted();
                return startRuns_ > 0 ? "start ran" : "nothing ran";
            case Event::LinkFreed:
                // Reports the holder LinkFreed returns; the table expects None from Free,
                // KeptForStart and HeldByRun.
                return std::string("ended ") + NameOf(turns_.LinkFreed());
        }
        return "";
    }
};

TEST_P(Turns, MoveAsTheTableSays) {
    const Row& r = GetParam();
    Reach(r.from);
    // A failed ASSERT in Reach returns only from Reach, so this check stops the test before it
    // plays an event on a half-built state.
    if (HasFatalFailure()) return;
    EXPECT_EQ(Play(r.event), r.outcome);
    EXPECT_EQ(Where(), r.next);
    EXPECT_EQ(told_ > 0, r.told);
    // Free() must agree with the state text; only the "Free" text counts as free.
    EXPECT_EQ(turns_.Free(), std::string(r.next) == "Free");
    // The turns still queued then run. A start the link is still kept for
    // takes it in its turn; any other turn (a start's that took the link
    // already, or whose link was freed) changes nothing, and the freed
    // link's turn never runs its start.
    const bool kept = turns_.Now() == LinkTurns::State::KeptForStart;
    const int toldBefore = told_;
    // Lets a kept start take the link in its turn, so a kept row must end Held RunStart while
    // every other row keeps r.next.
    startTakes_ = true;
    RunPosted();
    EXPECT_EQ(Where(), kept ? "Held RunStart" : r.next);
    // Draining must not notify. A start taking the link it was kept for is not a holder change,
    // matching the KeptForStart/OwnTurnStartTakes row.
    EXPECT_EQ(told_, toldBefore);
    EXPECT_EQ(staleRuns_, 0);
    // The start's callback runs at most once over the event and the drain together, even when
    // OwnTurnStartDeclines already ran it.
    EXPECT_LE(startRuns_, 1);
}

// clang-format off
const Row kRows[] = {
    {From::Free, Event::TakeRunStart,           "Held RunStart",     "taken",       true},
    {From::Free, Event::TakeLinkStatus,         "Held LinkStatus",   "taken",       true},
    {From::Free, Event::TakeOrWaitRunStart,     "Held RunStart",     "now",         true},
    {From::Free, Event::TakeOrWaitEdidTransfer, "Held EdidTransfer", "now",         true},
    {From::Free, Event::ReleaseDpcd,            "Free",              "-",           false},
    {From::Free, Event::ReleaseRunStart,        "Free",              "-",           false},
    {From::Free, Event::ReleaseRun,             "Free",              "-",           false},
    {From::Free, Event::OwnTurnStartTakes,      "Free",              "nothing ran", false},
    {From::Free, Event::OwnTurnStartDeclines,   "Free",              "nothing ran", false},
    {From::Free, Event::LinkFreed,              "Free",              "ended None",  false},

    {From::HeldShort, Event::TakeRunStart,           "Held Dpcd",                       "refused",     false},
    {From::HeldShort, Event::TakeLinkStatus,         "Held Dpcd",                       "refused",     false},
    {From::HeldShort, Event::TakeOrWaitRunStart,     "Held Dpcd, RunStart waits",       "waiting",     false},
    {From::HeldShort, Event::TakeOrWaitEdidTransfer, "Held Dpcd, EdidTransfer waits",   "waiting",     false},
    {From::HeldShort, Event::ReleaseDpcd,            "Free",                            "-",           true},
    {From::HeldShort, Event::ReleaseRunStart,        "Held Dpcd",                       "-",           false},
    {From::HeldShort, Event::ReleaseRun,             "Held Dpcd",                       "-",           false},
    {From::HeldShort, Event::OwnTurnStartTakes,      "Held Dpcd",                       "nothing ran", false},
    {From::HeldShort, Event::OwnTurnStartDeclines,   "Held Dpcd",                       "nothing ran", false},
    {From::HeldShort, Event::LinkFreed,              "Free",                            "ended Dpcd",  true},

    {From::HeldLong, Event::TakeRunStart,           "Held FirmwareUpdate", "refused",              false},
    {From::HeldLong, Event::TakeLinkStatus,         "Held FirmwareUpdate", "refused",              false},
    {From::HeldLong, Event::TakeOrWaitRunStart,     "Held FirmwareUpdate", "refused",              false},
    {From::HeldLong, Event::TakeOrWaitEdidTransfer, "Held FirmwareUpdate", "refused",              false},
    {From::HeldLong, Event::ReleaseDpcd,            "Held FirmwareUpdate", "-",                    false},
    {From::HeldLong, Event::ReleaseRunStart,        "Held FirmwareUpdate", "-",                    false},
    {From::HeldLong, Event::ReleaseRun,             "Held FirmwareUpdate", "-",                    false},
    {From::HeldLong, Event::OwnTurnStartTakes,      "Held FirmwareUpdate", "nothing ran",          false},
    {From::HeldLong, Event::OwnTurnStartDeclines,   "Held FirmwareUpdate", "nothing ran",          false},
    {From::HeldLong, Event::LinkFreed,              "Free",                "ended FirmwareUpdate", true},

    {From::StartWaiting, Event::TakeRunStart,           "Held Dpcd, RunStart waits", "refused",     false},
    {From::StartWaiting, Event::TakeLinkStatus,         "Held Dpcd, RunStart waits", "refused",     false},
    {From::StartWaiting, Event::TakeOrWaitRunStart,     "Held Dpcd, RunStart waits", "refused",     false},
    {From::StartWaiting, Event::TakeOrWaitEdidTransfer, "Held Dpcd, RunStart waits", "refused",     false},
    {From::StartWaiting, Event::ReleaseDpcd,            "Kept RunStart",             "posted",      true},
    {From::StartWaiting, Event::ReleaseRunStart,        "Held Dpcd, RunStart waits", "-",           false},
    {From::StartWaiting, Event::ReleaseRun,             "Held Dpcd, RunStart waits", "-",           false},
    {From::StartWaiting, Event::OwnTurnStartTakes,      "Held Dpcd, RunStart waits", "nothing ran", false},
    {From::StartWaiting, Event::OwnTurnStartDeclines,   "Held Dpcd, RunStart waits", "nothing ran", false},
    {From::StartWaiting, Event::LinkFreed,              "Free",                      "ended Dpcd",  true},

    {From::KeptForStart, Event::TakeRunStart,           "Held RunStart", "taken",      false},
    {From::KeptForStart, Event::TakeLinkStatus,         "Kept RunStart", "refused",    false},
    {From::KeptForStart, Event::TakeOrWaitRunStart,     "Held RunStart", "now",        false},
    {From::KeptForStart, Event::TakeOrWaitEdidTransfer, "Kept RunStart", "refused",    false},
    {From::KeptForStart, Event::ReleaseDpcd,            "Kept RunStart", "-",          false},
    {From::KeptForStart, Event::ReleaseRunStart,        "Free",          "-",          true},
    {From::KeptForStart, Event::ReleaseRun,             "Kept RunStart", "-",          false},
    {From::KeptForStart, Event::OwnTurnStartTakes,      "Held RunStart", "start ran",  false},
    {From::KeptForStart, Event::OwnTurnStartDeclines,   "Free",          "start ran",  true},
    {From::KeptForStart, Event::LinkFreed,              "Free",          "ended None", true},

    {From::HeldByRun, Event::TakeRunStart,           "Held Run", "refused",     false},
    {From::HeldByRun, Event::TakeLinkStatus,         "Held Run", "refused",     false},
    {From::HeldByRun, Event::TakeOrWaitRunStart,     "Held Run", "refused",     false},
    {From::HeldByRun, Event::TakeOrWaitEdidTransfer, "Held Run", "refused",     false},
    {From::HeldByRun, Event::ReleaseDpcd,            "Held Run", "-",           false},
    {From::HeldByRun, Event::ReleaseRunStart,        "Held Run", "-",           false},
    {From::HeldByRun, Event::ReleaseRun,             "Free",     "-",           true},
    {From::HeldByRun, Event::OwnTurnStartTakes,      "Held Run", "nothing ran", false},
    {From::HeldByRun, Event::OwnTurnStartDeclines,   "Held Run", "nothing ran", false},
    // The run keeps its hold: only its own end gives the link back.
    {From::HeldByRun, Event::LinkFreed,              "Held Run", "ended None",  false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryStateAndEvent, Turns, ::testing::ValuesIn(kRows), [](const auto& info) {
    // Same naming as PrintTo, so a failing row is found by its state and event.
    return std::string(NameOf(info.param.from)) + "_" + NameOf(info.param.event);
});

// The table covers every pair.
TEST(TurnsTable, HasARowForEveryStateAndEvent) {
    // Must equal the enumerator counts of From and Event; the casts below rely on their values
    // running 0..5 and 0..9.
    constexpr int kStates = 6, kEvents = 10;
    bool seen[kStates][kEvents] = {};
    for (const Row& r : kRows) {
        // A repeated row fails here with both names, so two rows cannot silently disagree about
        // one pair.
        bool& cell = seen[static_cast<int>(r.from)][static_cast<int>(r.event)];
        EXPECT_FALSE(cell) << NameOf(r.from) << " " << NameOf(r.event) << " twice";
        cell = true;
    }
    // Any pair with no row fails, naming the state and event.
    for (int s = 0; s < kStates; ++s)
        for (int e = 0; e < kEvents; ++e)
            EXPECT_TRUE(seen[s][e]) << NameOf(static_cast<From>(s)) << " " << NameOf(static_cast<Event>(e));
}

}  // namespace
