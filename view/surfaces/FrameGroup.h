#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class RiverWindow;

// Windows that show strips of one picture, drawn frame by frame together:
// on each tick every window draws the same moment of one clock, and only
// when all have drawn do they present their frames, one right after another.
// Windows that drew each on their own tick would show different moments,
// and the strips would not join at the seams.
class FrameGroup : public QObject
{
    Q_OBJECT

public:
    // The group's clock starts with it.
    FrameGroup();

    // The windows drawn together from now on, in place of any before.
    void setWindows(const QList<RiverWindow *> &windows);

    // The tick, FrameTick's unless set: a cap on the frame rate.
    void setInterval(int milliseconds);
    // Stopped, no frame is drawn; the clock runs on, and on restarting the
    // windows draw its current moment at once.
    void setRunning(bool running);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void drawThenPresent();

    QElapsedTimer m_clock;
    QBasicTimer m_tick;
    int m_interval;
    QList<QPointer<RiverWindow>> m_windows;
};
