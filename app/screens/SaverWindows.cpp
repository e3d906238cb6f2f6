#include "app/screens/SaverWindows.h"

#include "app/screens/QtMain.h"
#include "platform/visibility/Visibility.h"
#ifndef Q_OS_WIN
#include "platform/session/LayerSurfaces.h"
#endif

#include <QGuiApplication>
#include <QScreen>

SaverWindows::SaverWindows(Visibility &visibility, const Platform &platform)
    : m_visibility(visibility)
    , m_platform(platform)
    , m_strips(*this)
{
    if (m_platform.isWayland())
        RiverWindow::swapWithoutWaiting();
    QObject::connect(&m_visibility, &Visibility::changed, &m_strips, &StripWindows::regroup);
}

void SaverWindows::layOut(const QList<QScreen *> &screens)
{
    m_strips.layOut(screens);
}

RiverWindow *SaverWindows::make(QScreen *screen, int index, int count)
{
    QtMain *window = new QtMain(index, count);
#ifndef Q_OS_WIN
    if (m_platform.layerShell)
        LayerSurfaces::makeOverlay(window, screen);
#else
    Q_UNUSED(screen)
#endif
    return window;
}

// Full screen, and on X11 and Windows active, so that keys reach it. On
// Wayland the compositor gives the keyboard: a client cannot take it, and a
// layer surface covers its output by its anchors.
void SaverWindows::show(RiverWindow *window)
{
    if (!m_platform.isWayland()) {
        window->showFullScreen();
        return;
    }
    // Not show(): it would ask for the normal state.
    if (!m_platform.layerShell)
        window->setWindowStates(Qt::WindowFullScreen);
    window->setVisible(true);
}

void SaverWindows::screensChanging()
{
    setCountingMoves(false);
}

void SaverWindows::setCountingMoves(bool counting)
{
    for (RiverWindow *window : m_strips.windows())
        static_cast<QtMain *>(window)->setCountingMoves(counting);
}

bool SaverWindows::drawn(RiverWindow *window) const
{
    return m_visibility.draws(window);
}

void SaverWindows::laidOut()
{
    QList<QWindow *> shown;
    for (RiverWindow *window : m_strips.windows())
        shown.append(window);
    m_visibility.watch(shown);
    setCountingMoves(true);
    // Keys go to the active window; if it went with its screen, the last strip
    // takes over, as the last shown does at the start.
    const QList<RiverWindow *> windows = m_strips.windows();
    if (!windows.isEmpty() && !QGuiApplication::focusWindow() && !m_platform.isWayland())
        windows.last()->requestActivate();
}
