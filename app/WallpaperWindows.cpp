/*
 * Builds the wallpaper's windows through StripWindows, which calls back here to make, show and
 * test each one and to report a finished layout. Power, lock and X11 blanking changes all lead to
 * wakeOrSleep(), which starts or stops the frame clock of the strips as a whole, while coverage is
 * judged window by window in isSeen(). The X11 helpers exist only on xcb; elsewhere their null
 * pointers count as not covered and not blanked.
 */
#include "app/WallpaperWindows.h"

#include "app/WaylandSession.h"
#include "app/X11Blanking.h"
#include "app/X11Coverage.h"
#include "view/surfaces/RiverWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtPlatformHeaders/QXcbWindowFunctions>

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

WallpaperWindows::WallpaperWindows(const HackOptions &options)
    : m_options(options)
    , m_strips({[this](QScreen *screen, int index, int count) { return make(screen, index, count); },
                [this](RiverWindow *window) { show(window); }, {}, [this] { laidOut(); },
                [this](RiverWindow *window) { return isSeen(window); }})
    , m_power([this] { wakeOrSleep(); })
    , m_lock([this] { wakeOrSleep(); })
{
    QObject::connect(&m_texture, &TextureChoice::textureChanged, &m_texture,
                     [this](int texture) { setTexture(texture); });
    // Whole milliseconds, rounded down: a cap of 60 gives 16, a cap of 30 gives 33. The cap must
    // not be zero.
    m_strips.frames().setInterval(1000 / m_options.maxFramesPerSecond);
    if (onX11()) {
        m_coverage.reset(new X11Coverage([this] { m_strips.regroup(); }));
        m_blanking.reset(new X11Blanking([this] { wakeOrSleep(); }));
    }
    // Sets the clock's first state, once m_blanking is in place, so a start on battery or in a
    // locked session needs no later callback.
    wakeOrSleep();
}

WallpaperWindows::~WallpaperWindows() = default;

void WallpaperWindows::layOut(const QList<QScreen *> &screens)
{
    m_strips.layOut(screens);
}

RiverWindow *WallpaperWindows::make(QScreen *screen, int index, int count) const
{
    RiverWindow *window = new RiverWindow(index, count);
    window->setTitle(QStringLiteral("Corvane wallpaper"));
    // A background: no frame, never above another window, never the focus,
    // and every key, button and move goes to what lies under or above it.
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus
                     | Qt::WindowTransparentForInput);
    if (WaylandSession::usesLayerShell())
        WaylandSession::makeBackground(window, screen);
    else if (onX11())
        QXcbWindowFunctions::setWmWindowType(window, QXcbWindowFunctions::Desktop);
    River &river = window->river();
    if (m_options.texture)
        river.setTexture(*m_options.texture);
    river.setShowFrameRate(m_options.showFrameRate);
    river.capRenderScale(m_options.maxRenderScale);
    return window;
}

void WallpaperWindows::show(RiverWindow *window) const
{
    window->setVisible(true);
    // Without a window manager nothing else keeps it under the others.
    if (onX11())
        window->lower();
    else if (WaylandSession::usesLayerShell())
        WaylandSession::takeNoInput(window);
}

void WallpaperWindows::laidOut()
{
    if (m_coverage) {
        QList<QWindow *> windows;
        // Copied one by one, as a list of RiverWindow pointers does not convert to a list of
        // QWindow pointers.
        for (RiverWindow *window : m_strips.windows())
            windows.append(window);
        m_coverage->watch(windows);
    }
}

bool WallpaperWindows::isSeen(RiverWindow *window) const
{
    return !m_coverage || !m_coverage->isCovered(window);
}

void WallpaperWindows::setTexture(int texture)
{
    // make() has already applied the command line's texture, and it outranks the dialog's.
    if (m_options.texture)
        return;
    for (RiverWindow *window : m_strips.windows())
        window->river().setTexture(texture);
}

void WallpaperWindows::wakeOrSleep()
{
    // Worked out afresh from every source, so callbacks may come in any order and one ending
    // reason cannot wake the clock while another holds.
    const bool batterySleeps = m_power.onBattery() && !m_options.runOnBattery;
    const bool blanked = m_blanking && m_blanking->isBlanked();
    m_strips.frames().setRunning(!batterySleeps && !blanked && !m_lock.isLocked());
}
