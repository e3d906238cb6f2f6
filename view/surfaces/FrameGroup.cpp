/*
 * Paces a set of windows from one coarse timer and one clock. A tick reads the clock once, draws
 * the windows at that moment, then presents those that drew; restarting makes the same pass at
 * once.
 */
#include "view/surfaces/FrameGroup.h"

#include "view/surfaces/RiverWindow.h"
#include "view/timing/FrameTick.h"

#include <QTimerEvent>

FrameGroup::FrameGroup()
    : m_interval(FrameTick::milliseconds)
{
    m_clock.start();
    m_tick.start(m_interval, Qt::CoarseTimer, this);
}

void FrameGroup::setInterval(int milliseconds)
{
    // While stopped, the new interval is only stored; the next setRunning(true) starts the timer
    // with it.
    m_interval = milliseconds;
    if (m_tick.isActive())
        m_tick.start(m_interval, Qt::CoarseTimer, this);
}

void FrameGroup::setRunning(bool running)
{
    if (running == m_tick.isActive())
        return;
    if (!running) {
        m_tick.stop();
        return;
    }
    m_tick.start(m_interval, Qt::CoarseTimer, this);
    drawThenPresent();
}

void FrameGroup::setWindows(const QList<RiverWindow *> &windows)
{
    m_windows.clear();
    for (RiverWindow *window : windows) {
        window->river().driveClock(m_clock.elapsed());
        window->setGrouped(true);
        m_windows.append(window);
    }
}

void FrameGroup::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tick.timerId())
        return QObject::timerEvent(event);
    drawThenPresent();
}

void FrameGroup::drawThenPresent()
{
    const qint64 moment = m_clock.elapsed();
    QList<RiverWindow *> drawn;
    for (const QPointer<RiverWindow> &window : qAsConst(m_windows)) {
        // A window destroyed since setWindows leaves a null pointer here.
        if (!window)
            continue;
        window->river().driveClock(moment);
        // A window that cannot draw, such as one not exposed, must not be presented either.
        if (window->draw())
            drawn.append(window);
    }
    for (RiverWindow *window : qAsConst(drawn))
        window->present();
}
