#include "app/screens/SaverWindows.h"

#include "app/screens/QtMain.h"
#ifndef Q_OS_WIN
#include "app/session/WaylandSession.h"
#endif

#include <QGuiApplication>
#include <QScreen>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Windows has no Wayland session.
bool layerShell()
{
#ifdef Q_OS_WIN
    return false;
#else
    return WaylandSession::usesLayerShell();
#endif
}

RiverWindow *makeCovering(QScreen *screen, int index, int count)
{
    QtMain *window = new QtMain(index, count);
#ifndef Q_OS_WIN
    if (layerShell())
        WaylandSession::makeOverlay(window, screen);
#else
    Q_UNUSED(screen)
#endif
    return window;
}

// Full screen, and on X11 and Windows active, so that keys reach it. On
// Wayland the compositor gives the keyboard: a client cannot take it, and a
// layer surface covers its output by its anchors.
void showCovering(RiverWindow *window)
{
    if (!onWayland()) {
        window->showFullScreen();
        return;
    }
    // Not show(): it would ask for the normal state.
    if (!layerShell())
        window->setWindowStates(Qt::WindowFullScreen);
    window->setVisible(true);
}

} // namespace

SaverWindows::SaverWindows()
    : m_strips({makeCovering, showCovering, [this] { setCountingMoves(false); }, [this] { laidOut(); }, {}})
{
}

void SaverWindows::layOut(const QList<QScreen *> &screens)
{
    m_strips.layOut(screens);
}

void SaverWindows::setCountingMoves(bool counting)
{
    for (RiverWindow *window : m_strips.windows())
        static_cast<QtMain *>(window)->setCountingMoves(counting);
}

void SaverWindows::laidOut()
{
    setCountingMoves(true);
    // Keys go to the active window; if it went with its screen, the last strip
    // takes over, as the last shown does at the start.
    const QList<RiverWindow *> windows = m_strips.windows();
    if (!windows.isEmpty() && !QGuiApplication::focusWindow() && !onWayland())
        windows.last()->requestActivate();
}
