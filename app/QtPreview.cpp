#include "app/QtPreview.h"

#include "app/HostWindow.h"

#include <QCoreApplication>

namespace {

// The settings page creates its window before starting us, so a host that is
// still missing after a few seconds never comes (0, garbage, a closed window).
const unsigned hostPollMilliseconds = 500;
const int hostPollLimit = 10;

} // namespace

QtPreview::QtPreview(const QString &hostText, QWidget *parent)
    : QtRiver(0, 1, parent)
    , hostWindow(HostWindow::parseHandle(hostText.toStdString()))
{
    setWindowFlags(Qt::FramelessWindowHint);
    HostWindow::setParent(winId(), hostWindow);
    int width = 0;
    int height = 0;
    const bool sized = HostWindow::clientSize(hostWindow, width, height);
    move(0, 0);
    // Without a readable client area the window keeps its size hint.
    if (sized)
        resize(width, height);
}

void QtPreview::showEvent(QShowEvent *event)
{
    QtRiver::showEvent(event);
    for (int polls = 0; !HostWindow::isWindow(hostWindow); ++polls) {
        if (polls == hostPollLimit) {
            // Nothing to draw into: stay off screen; the first timer tick
            // finds the host missing and quits.
            setAttribute(Qt::WA_DontShowOnScreen);
            break;
        }
        HostWindow::sleep(hostPollMilliseconds);
    }
    startTimer(1000);
}

void QtPreview::timerEvent(QTimerEvent *event)
{
    QtRiver::timerEvent(event);
    if (!HostWindow::isWindow(hostWindow))
        QCoreApplication::quit();
}
