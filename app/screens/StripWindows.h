#pragma once

#include "app/screens/StripKind.h"
#include "view/surfaces/FrameGroup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

class QScreen;
class RiverWindow;

// Windows that cut one picture into strips, one window per screen, left to
// right, kept in step with the screens: monitors plugged in, unplugged or
// switched to another mode get the layout that windows made now would get.
// A window whose screen remains is kept; a new screen gets a new window; the
// window of a screen that went away is hidden at once and then closed. The
// windows draw their frames together (FrameGroup), so the strips show one
// moment of one flight. What kind of window, and how it is shown, is the
// owner's (StripKind).
class StripWindows : public QObject
{
    Q_OBJECT

public:
    // kind: outlives this object.
    explicit StripWindows(StripKind &kind);
    ~StripWindows() override;

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);
    // In strip order.
    QList<RiverWindow *> windows() const;
    // Asks the kind again which windows the group draws; with none, the
    // group's tick stops.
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

    StripKind &m_kind;
    FrameGroup m_frames;
    QList<Strip> m_strips; // in strip order, left to right
    QTimer m_settle;       // a replug is a burst of changes: lay out once
};
