#include "platform/gui/EarlyInputGuard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>

#include <algorithm>

namespace platform {

namespace {

// Watches the application's input: the timestamps of the latest pointer and
// key events, whatever widget they went to. Pointer and keyboard keep their
// own clocks (a window system may stamp them alike, a test does not).
class InputClock : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                latestPointer = static_cast<QInputEvent*>(event)->timestamp();
                break;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                latestKey = static_cast<QInputEvent*>(event)->timestamp();
                break;
            default:
                break;
        }
        return false;
    }
    std::optional<quint64> latestPointer;
    std::optional<quint64> latestKey;
};

// The one clock of the application, made with the first guard and gone with the application.
InputClock& Clock() {
    static QPointer<InputClock> clock;
    if (!clock) {
        clock = new InputClock(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(clock);
    }
    return *clock;
}

bool Contains(const std::vector<QObject*>& objects, const QObject* object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

}  // namespace

EarlyInputGuard::EarlyInputGuard(QObject* parent) : QObject(parent) { Clock(); }

void EarlyInputGuard::Guard(QAbstractButton* button) {
    guarded_.push_back(button);
    button->installEventFilter(this);
}

void EarlyInputGuard::FollowShowing(QWidget* widget) {
    followed_.push_back(widget);
    if (!Contains(guarded_, widget)) widget->installEventFilter(this);
}

void EarlyInputGuard::Arm() {
    const InputClock& clock = Clock();
    pointerBeforeShow_ = clock.latestPointer;
    keyBeforeShow_ = clock.latestKey;
    answerBegun_ = false;
    armed_ = true;
    shownFor_.start();
}

void EarlyInputGuard::Disarm() {
    armed_ = false;
    answerBegun_ = false;
}

bool EarlyInputGuard::IsAnswerKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool EarlyInputGuard::WithinIntervalOfShowing() const {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return shownFor_.isValid() && shownFor_.elapsed() < std::max(0, interval);
}

bool EarlyInputGuard::TooEarly(const QInputEvent& event, const std::optional<quint64>& before) const {
    if (WithinIntervalOfShowing()) return true;
    // On the events' own clock: an input stamped within the interval after
    // the latest one that came before the showing is as old as that one.
    const auto interval = static_cast<quint64>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    return before && event.timestamp() < *before + interval;
}

bool EarlyInputGuard::RefusesKeyPress(const QKeyEvent& key) {
    // A held key's repeats began before the showing, or with a refused press.
    if (!armed_ || key.isAutoRepeat() || TooEarly(key, keyBeforeShow_)) return true;
    answerBegun_ = true;
    return false;
}

bool EarlyInputGuard::RefusesCloseRequest() const { return !armed_ || WithinIntervalOfShowing(); }

bool EarlyInputGuard::Refuses(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!armed_ || TooEarly(*static_cast<QInputEvent*>(event), pointerBeforeShow_)) return true;
            answerBegun_ = true;
            return false;
        case QEvent::MouseButtonRelease:
            // The release of a press this showing did not take clicks nothing.
            return !answerBegun_;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            return IsAnswerKey(key->key()) && RefusesKeyPress(*key);
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            return IsAnswerKey(key->key()) && !answerBegun_;
        }
        default:
            return false;
    }
}

bool EarlyInputGuard::eventFilter(QObject* watched, QEvent* event) {
    // A window minimised and restored again shows nothing new: only the
    // widget's own showing and hiding count.
    if (Contains(followed_, watched) && !event->spontaneous()) {
        if (event->type() == QEvent::Show) Arm();
        else if (event->type() == QEvent::Hide) Disarm();
    }
    if (!Contains(guarded_, watched) || !Refuses(event)) return false;
    event->accept();
    return true;
}

}  // namespace platform
