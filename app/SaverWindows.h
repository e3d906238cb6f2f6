#pragma once

#include "view/surfaces/FrameGroup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

class QScreen;
class QtMain;

// The saver's full-screen windows, one per screen, kept in step with the
// screens while the saver runs: monitors plugged in, unplugged or switched to
// another mode get the layout a saver started now would build. The windows
// draw their frames together from one clock, so the strips show one moment
// of one flight.
class SaverWindows : public QObject
{
    Q_OBJECT

public:
    SaverWindows();
    ~SaverWindows() override;

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);

private:
    struct Strip
    {
        QPointer<QScreen> screen;
        QSharedPointer<QtMain> window;
    };

    void watch(QScreen *screen);
    void screenRemoved(QScreen *screen);
    void scheduleLayout();
    QSharedPointer<QtMain> windowFor(QScreen *screen) const;

    FrameGroup m_frames;
    QList<Strip> m_strips; // in strip order, left to right
    QTimer m_settle;       // a replug is a burst of changes: lay out once
};
