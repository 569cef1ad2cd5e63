#pragma once
// Where a restored window goes: a window whose stored geometry belongs to a
// screen that is gone (or that lies off every screen) would open where
// nobody can see or grab it, and one stored on a larger screen would have
// parts nobody can reach. It stays where it was stored while at least
// kGripWidth x kGripHeight pixels of its top edge, where the title bar
// is, lie within the available geometry of one screen and it is no larger
// than that screen's available size; otherwise it goes onto that screen (or,
// when no screen holds its title bar, the one nearest its centre), keeping
// its size where that fits and shrinking to the screen's available size
// where it does not, but never below the window's minimum size, moved as
// little as puts it whole on the screen, its top-left corner always on it.

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

constexpr int kGripWidth = 100;
constexpr int kGripHeight = 30;

// The frame rectangle for a window stored as `frame`, given the available
// geometries of the screens and the smallest frame the window takes;
// `frame` itself when it may stay, or when there is no screen at all.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& availableGeometries,
                     const QSize& minimumFrameSize = QSize(0, 0));

// Applies PlaceOnScreens to a top-level window with the screens there are
// now; call it after the stored geometry is set and before the window is
// shown. Until the window manager has framed the window, its frame is the
// window's own rectangle. A window that may stay is left untouched.
void KeepOnScreen(QWidget& window);

}  // namespace platform
