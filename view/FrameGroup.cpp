/*
 * Drives several windows from one clock and one timer. Each tick draws them all before showing
 * any, so that strips of one picture change together.
 */
#include "view/FrameGroup.h"

#include "view/QtRiverWindow.h"

#include <QTimerEvent>

FrameGroup::FrameGroup()
{
    m_clock.start();
    m_tick.start(QvRiver::tickMilliseconds, Qt::CoarseTimer, this);
}

void FrameGroup::setWindows(const QList<QtRiverWindow *> &windows)
{
    m_windows.clear();
    for (QtRiverWindow *window : windows) {
        window->driveClock(m_clock.elapsed());
        // Stops the window's own tick, leaving the pace to the group's timer.
        window->setGrouped(true);
        m_windows.append(window);
    }
}

void FrameGroup::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tick.timerId())
        return QObject::timerEvent(event);
    drawFrame();
}

void FrameGroup::drawFrame()
{
    // Read once before the loop: however long a window takes to draw, the next one gets the same
    // moment.
    const qint64 moment = m_clock.elapsed();
    QList<QtRiverWindow *> drawn;
    for (const QPointer<QtRiverWindow> &window : qAsConst(m_windows)) {
        // The QPointer turns null when its window is destroyed.
        if (!window)
            continue;
        window->driveClock(moment);
        if (window->drawFrame())
            drawn.append(window);
    }
    for (QtRiverWindow *window : qAsConst(drawn))
        window->showFrame();
}
