#include "app/HostFollower.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

// Often enough that a resize or a closed window shows at once; a poll costs
// one round trip to the X server.
const int pollMilliseconds = 200;

} // namespace

HostFollower::HostFollower(QWidget *widget, HostWindow::Handle host)
    : QObject(widget)
    , m_widget(widget)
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
    if (m_widget->size() != QSize(width, height))
        m_widget->resize(width, height);
}
