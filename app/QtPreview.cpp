#include "app/QtPreview.h"

#include "app/HostWindow.h"

#include <QCoreApplication>

namespace {

// The settings page creates its window before starting us, so a host that is
// still missing after a few seconds never comes (0, garbage, a closed window).
const unsigned hostPollMilliseconds = 500;
const int hostPollLimit = 10;

// Where the host's client area cannot be read: the view's preferred size at 96 dpi.
const QSize unknownHostSize(288, 192);

} // namespace

QtPreview::QtPreview(const QString &hostText, QWindow *parent)
    : RiverWindow(0, 1, parent)
    , hostWindow(HostWindow::parseHandle(hostText.toStdString()))
{
    setFlags(Qt::FramelessWindowHint);
    int width = 0;
    int height = 0;
    // Sized before the native window exists, so it is created at the host's size.
    if (!HostWindow::clientSize(hostWindow, width, height)) {
        width = unknownHostSize.width();
        height = unknownHostSize.height();
    }
    setGeometry(0, 0, width, height);
    HostWindow::setParent(winId(), hostWindow);
    // The host may go at any moment, and our window with it.
    const HostWindow::Handle own = winId();
    setNativeWindowCheck([own] { return HostWindow::isWindow(own); });
}

void QtPreview::showEvent(QShowEvent *event)
{
    RiverWindow::showEvent(event);
    for (int polls = 0; !HostWindow::isWindow(hostWindow); ++polls) {
        if (polls == hostPollLimit) {
            // Nothing to draw into: no native window to show at all; the
            // first timer tick finds the host missing and quits.
            destroy();
            break;
        }
        HostWindow::sleep(hostPollMilliseconds);
    }
    startTimer(1000);
}

void QtPreview::timerEvent(QTimerEvent *event)
{
    RiverWindow::timerEvent(event);
    if (!HostWindow::isWindow(hostWindow))
        QCoreApplication::quit();
}
