#pragma once
// What a program keeps in its runtime folder (an endpoint's socket, a lock
// file) is removed when an interrupt, termination, hang-up or quit signal
// ends it: the file first, then its folder when nothing else is left in it,
// then the folder that holds that one (given as the outer folder) likewise.
// A signal the program ignores or handles itself is left alone. A child
// forked before its exec leaves its parent's entries alone.
//
// Work that must not be cut short by such an ending (a write that would leave
// an instrument holding part of an old image and part of a new one) holds
// the interrupt, termination and hang-up signals while it runs: a signal that
// would end the program (by its default action or through the removal above)
// is kept back and ends it once the work has released the hold, as it would
// have when it came (the entries removed, the default action, so the same
// exit status). Signals the program ignores or handles itself are left alone,
// and so is the quit signal, the operator's way to end a program at once.
#include <string>

namespace platform {

// Adds `file` (and `folder` and `outerFolder`, which may be empty) to the
// entries removed at such an ending; returns the ticket that takes them out
// again, -1 when the table is full (the entry is then only removed by the
// program's own end).
int RemoveAtEndingSignal(const std::string& file, const std::string& folder,
                         const std::string& outerFolder = std::string());

// Takes the entry out. Call it before the file is removed by the program
// itself: once removed, the path may name another process's file.
void ForgetAtEndingSignal(int ticket);

// Holds back the interrupt, termination and hang-up signals that would end
// the program, until ReleaseEndingSignals. Holds nest: the outermost release
// lets the signals through. One thread (the GUI thread) holds and releases.
void HoldEndingSignals();

// Lets the held signals through again. A signal that came during the hold
// ends the program here; otherwise the program goes on.
void ReleaseEndingSignals();

// Holds the ending signals for one scope of the GUI thread, released on
// every way out of it (an exception from a library call included).
class EndingSignalsHeld {
public:
    EndingSignalsHeld() { HoldEndingSignals(); }
    ~EndingSignalsHeld() { ReleaseEndingSignals(); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace platform
