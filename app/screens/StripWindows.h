#pragma once

#include "view/surfaces/FrameGroup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

class QScreen;
class RiverWindow;

// Windows that cut one picture into strips, one window per screen, left to
// right, kept in step with the screens: monitors plugged in, unplugged or
// switched to another mode get the layout that windows made now would get.
// A window whose screen remains is kept; a new screen gets a new window; the
// window of a screen that went away is hidden at once and then closed. The
// windows draw their frames together (FrameGroup), so the strips show one
// moment of one flight. What kind of window, and how it is shown, is the
// owner's: the saver's cover the screens, the wallpaper's lie under them.
class StripWindows : public QObject
{
    Q_OBJECT

public:
    struct Kind
    {
        // A new window for strip index of count on the screen; placed and
        // shown afterwards.
        std::function<RiverWindow *(QScreen *screen, int index, int count)> make;
        // Shows a window the first time it is laid out.
        std::function<void(RiverWindow *window)> show;
        // The screens are changing: a layout follows once they settle.
        std::function<void()> changing;
        // After each layout, every window shown.
        std::function<void()> laidOut;
        // Whether a window takes part in the group's frames; all when unset.
        std::function<bool(RiverWindow *window)> drawn;
    };

    explicit StripWindows(const Kind &kind);
    ~StripWindows() override;

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);
    // In strip order.
    QList<RiverWindow *> windows() const;
    // Asks Kind::drawn again which windows the group draws.
    void regroup();

    FrameGroup &frames() { return m_frames; }

private:
    struct Strip
    {
        QPointer<QScreen> screen;
        QSharedPointer<RiverWindow> window;
    };

    void watch(QScreen *screen);
    void screenRemoved(QScreen *screen);
    void scheduleLayout();
    QSharedPointer<RiverWindow> windowFor(QScreen *screen) const;

    Kind m_kind;
    FrameGroup m_frames;
    QList<Strip> m_strips; // in strip order, left to right
    QTimer m_settle;       // a replug is a burst of changes: lay out once
};
