#include "app/host/HostEmbedding.h"

#include "view/surfaces/RiverWindow.h"

#include <QCoreApplication>
#include <QTimerEvent>

namespace {

// The settings page creates its window before starting us, so a host that is
// still missing after a few seconds never comes (0, garbage, a closed window).
const int hostWaitMilliseconds = 500;
const int hostWaitLimit = 10;

// Often enough that a resize or a closed host shows at once; a look costs
// one round trip to the window system.
const int watchMilliseconds = 200;

// Where the host's client area cannot be read: the view's preferred size at 96 dpi.
const QSize unknownHostSize(288, 192);

} // namespace

HostEmbedding::HostEmbedding(RiverWindow *window, HostWindow::Handle host, Size size, Qt::WindowFlags flags)
    : m_window(window)
    , m_host(host)
    , m_size(size)
{
    m_window->setFlags(flags);
}

bool HostEmbedding::embed()
{
    int width = 0;
    int height = 0;
    if (!HostWindow::clientSize(m_host, width, height)) {
        width = unknownHostSize.width();
        height = unknownHostSize.height();
    }
    // Sized before the native window exists, so it is created at the host's size.
    m_window->setGeometry(0, 0, width, height);
    if (!HostWindow::setParent(m_window->winId(), m_host))
        return false;
    // The host may go at any moment, and our window with it.
    const HostWindow::Handle own = m_window->winId();
    m_window->setNativeWindowCheck([own] { return HostWindow::isWindow(own); });
    return true;
}

void HostEmbedding::show()
{
    m_window->show();
    m_watchTimer.start(watchMilliseconds, this);
}

void HostEmbedding::showWhenHostExists()
{
    m_waits = 0;
    waitForHost();
}

void HostEmbedding::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_waitTimer.timerId())
        waitForHost();
    else if (event->timerId() == m_watchTimer.timerId())
        watchHost();
    else
        QObject::timerEvent(event);
}

void HostEmbedding::waitForHost()
{
    if (HostWindow::isWindow(m_host)) {
        m_waitTimer.stop();
        embed();
        show();
    } else if (m_waits++ == hostWaitLimit) {
        m_waitTimer.stop();
        QCoreApplication::quit();
    } else if (!m_waitTimer.isActive()) {
        m_waitTimer.start(hostWaitMilliseconds, this);
    }
}

void HostEmbedding::watchHost()
{
    int width = 0;
    int height = 0;
    if (!HostWindow::clientSize(m_host, width, height)) {
        m_watchTimer.stop();
        QCoreApplication::quit();
        return;
    }
    if (m_size == Size::Followed && m_window->size() != QSize(width, height))
        m_window->resize(width, height);
}
