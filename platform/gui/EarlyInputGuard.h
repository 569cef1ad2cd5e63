#pragma once
// EarlyInputGuard: a control that has just appeared where the operator's
// last click or key went takes none of it.
//
// The operator dialog shows every prompt at the same place, and "Abort"
// takes the place of "Run Tests": the second click of a double click, or a
// key held down, would otherwise answer a prompt nobody read or abort the
// run just started. From each showing (Arm) the guarded controls take no
// answering input for the desktop's double-click interval
// (QStyleHints::mouseDoubleClickInterval), and none that began before the
// showing:
//
// - a press of the mouse or of an answering key (Space and Select press a
//   button, Enter and Return a dialog's default button) counts as too early
//   both on the clock of the input events (within the interval after the
//   latest pointer or key event the application received before the
//   showing, so a double click is recognised by its own timestamps however
//   late a loaded machine delivers it) and on the real clock from the
//   showing;
// - a release whose press this showing did not take clicks nothing, and a
//   held key's repeats are not taken;
// - a close the window system asks for (the title bar's close button,
//   Alt+F4) carries no time of its own: only the real clock from the
//   showing counts for it (RefusesCloseRequest, asked by the window's
//   closeEvent for a spontaneous close).
//
// Between showings (after Disarm) nothing is taken. A deliberate click after
// a pause, Space and an accessibility action (a click without a pointer or
// key event) still answer; the program's own closes never ask the guard.
//
// One clock of the latest pointer and key timestamps serves every guard: an
// event filter on the application, installed by the first guard made.
// GUI thread only.
#include <QElapsedTimer>
#include <QObject>

#include <optional>
#include <vector>

class QAbstractButton;
class QInputEvent;
class QKeyEvent;
class QWidget;

namespace platform {

class EarlyInputGuard : public QObject {
public:
    explicit EarlyInputGuard(QObject* parent);

    // Guards the button's presses and releases of the mouse and of the
    // answering keys.
    void Guard(QAbstractButton* button);
    // Arms at every showing of `widget` and disarms when it is hidden: for a
    // control that takes another's place (which only happens while the
    // window is shown, so its own Show event marks the showing).
    void FollowShowing(QWidget* widget);

    // A showing begins: whatever input came so far belongs to what was shown before.
    void Arm();
    // The showing has ended: nothing is taken until the next Arm.
    void Disarm();

    // For an answering key that reaches the window rather than a guarded
    // button (Enter for a dialog's default button): whether its press is
    // not taken. A press that is taken begins an answer.
    bool RefusesKeyPress(const QKeyEvent& key);
    // Whether a close the window system asks for is not taken.
    bool RefusesCloseRequest() const;

    // Space, Select, Enter and Return.
    static bool IsAnswerKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TooEarly(const QInputEvent& event, const std::optional<quint64>& before) const;
    bool WithinIntervalOfShowing() const;
    // True when the input event on a guarded button is not taken.
    bool Refuses(QEvent* event);

    std::vector<QObject*> guarded_;
    std::vector<QObject*> followed_;
    bool armed_ = false;
    QElapsedTimer shownFor_;
    // The latest pointer and key timestamps the application received before the showing.
    std::optional<quint64> pointerBeforeShow_;
    std::optional<quint64> keyBeforeShow_;
    bool answerBegun_ = false;  // a press was taken in this showing
};

}  // namespace platform
