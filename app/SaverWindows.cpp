#include "app/SaverWindows.h"

#include "app/QtMain.h"
#include "app/SaverScreens.h"
#ifndef Q_OS_WIN
#include "app/WaylandSession.h"
#endif

#include <QGuiApplication>
#include <QScreen>

namespace {

// Long enough to take in the events of one replug, short enough that a new
// monitor shows the user's desktop only for a moment.
constexpr int settleMilliseconds = 250;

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

// Full screen, and on X11 and Windows active, so that keys reach it. On
// Wayland the compositor gives the keyboard: a client cannot take it, and a
// layer surface covers its output by its anchors.
void showCovering(QtMain *window)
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

void place(QtMain *window, QScreen *screen)
{
    // Separate X screens all sit at (0, 0): the geometry alone cannot pick one.
    if (window->screen() != screen)
        window->setScreen(screen);
    // Always, even where the geometry already seems to match: what a window
    // reports before it is shown is a default, not a place.
    window->setGeometry(screen->geometry());
}

}

SaverWindows::SaverWindows()
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, [this] { layOut(QGuiApplication::screens()); });

    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        scheduleLayout();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &SaverWindows::screenRemoved);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &SaverWindows::scheduleLayout);
}

SaverWindows::~SaverWindows() = default;

void SaverWindows::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &SaverWindows::scheduleLayout);
}

void SaverWindows::scheduleLayout()
{
    for (const Strip &strip : qAsConst(m_strips))
        strip.window->setCountingMoves(false);
    m_settle.start();
}

// The window of a screen that went away would sit where no screen is: hide it
// at once, the rest waits for the burst to settle.
void SaverWindows::screenRemoved(QScreen *screen)
{
    for (const Strip &strip : qAsConst(m_strips))
        if (strip.screen == screen)
            strip.window->hide();
    scheduleLayout();
}

QSharedPointer<QtMain> SaverWindows::windowFor(QScreen *screen) const
{
    for (const Strip &strip : m_strips)
        if (strip.screen == screen)
            return strip.window;
    return {};
}

void SaverWindows::layOut(const QList<QScreen *> &unordered)
{
    m_settle.stop();
    const QList<QScreen *> screens = saverScreens(unordered);

    // All windows are placed before any new one is shown, as at the start.
    QList<Strip> strips;
    for (int index = 0; index < screens.size(); ++index) {
        QScreen *screen = screens.at(index);
        QSharedPointer<QtMain> window = windowFor(screen);
        if (window) {
            window->river().setStrip(index, screens.size());
        } else {
            window.reset(new QtMain(index, screens.size()));
#ifndef Q_OS_WIN
            if (layerShell())
                WaylandSession::makeOverlay(window.data(), screen);
#endif
        }
        place(window.data(), screen);
        strips.append({screen, window});
    }

    QList<RiverWindow *> windows;
    for (const Strip &strip : qAsConst(strips))
        windows.append(strip.window.data());
    m_frames.setWindows(windows);
    // Dropping the last reference deletes the windows of screens that are gone.
    m_strips = strips;

    for (const Strip &strip : qAsConst(m_strips)) {
        if (!strip.window->isVisible())
            showCovering(strip.window.data());
        strip.window->setCountingMoves(true);
    }

    // Keys go to the active window; if it went with its screen, the last strip
    // takes over, as the last shown does at the start.
    if (!m_strips.isEmpty() && !QGuiApplication::focusWindow() && !onWayland())
        m_strips.last().window->requestActivate();
}
