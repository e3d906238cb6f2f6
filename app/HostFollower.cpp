#include "app/HostFollower.h"

#include <QCoreApplication>
#include <QWindow>

namespace {

// Often enough that a resize or a closed window shows at once; a poll costs
// one round trip to the X server.
const int pollMilliseconds = 200;

} // namespace

HostFollower::HostFollower(QWindow *window, HostWindow::Handle host)
    : QObject(window)
    , m_window(window)
    , m_host(host)
{
    m_timer.start(pollMilliseconds, this);
}

void HostFollower::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    int width = 0;
    int height = 0;
    if (!HostWindow::clientSize(m_host, width, height)) {
        m_timer.stop();
        QCoreApplication::quit();
        return;
    }
    if (m_window->size() != QSize(width, height))
        m_window->resize(width, height);
}
