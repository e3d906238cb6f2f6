/*
 * Keeps the wallpaper windows by answering the questions StripWindows asks of its kind: how a
 * window is made, shown and drawn. A layout passes through m_strips, which calls back make for
 * screens without a window, then drawn, show and at last laidOut, where the windows go to
 * Visibility. When Visibility reports a change, the strips regroup, so sleeping windows leave the
 * shared frame tick.
 */
#include "app/screens/WallpaperWindows.h"

#include "platform/session/LayerSurfaces.h"
#include "platform/visibility/Visibility.h"
#include "view/surfaces/RiverWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtPlatformHeaders/QXcbWindowFunctions>

WallpaperWindows::WallpaperWindows(const WallpaperOptions &options, Visibility &visibility,
                                   const Platform &platform)
    : m_options(options)
    , m_visibility(visibility)
    , m_platform(platform)
    , m_strips(*this)
{
    if (m_platform.isWayland())
        RiverWindow::swapWithoutWaiting();
    // m_texture is sender and context at once, so the connection ends with it.
    QObject::connect(&m_texture, &TextureChoice::textureChanged, &m_texture,
                     [this](int texture) { setTexture(texture); });
    // Milliseconds per frame: a cap of 30 gives 33. The cap divides here, so it must not be zero.
    m_strips.frames().setInterval(1000 / m_options.maxFramesPerSecond);
    QObject::connect(&m_visibility, &Visibility::changed, &m_strips, &StripWindows::regroup);
    // There are no strips yet, so this leaves the group empty and its tick stopped until the first
    // layout.
    m_strips.regroup();
}

void WallpaperWindows::layOut(const QList<QScreen *> &screens)
{
    m_strips.layOut(screens);
}

RiverWindow *WallpaperWindows::make(QScreen *screen, int index, int count)
{
    RiverWindow *window = new RiverWindow(index, count);
    window->setTitle(QStringLiteral("Corvane wallpaper"));
    // A background: no frame, never above another window, never the focus,
    // and every key, button and move goes to what lies under or above it.
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus
                     | Qt::WindowTransparentForInput);
    // The role is given while the window is still unshown: StripWindows calls show only after make
    // and placing.
    if (m_platform.layerShell)
        LayerSurfaces::makeBackground(window, screen);
    else if (m_platform.isX11())
        QXcbWindowFunctions::setWmWindowType(window, QXcbWindowFunctions::Desktop);
    River &river = window->river();
    if (m_options.texture)
        river.setTexture(*m_options.texture);
    river.setShowFrameRate(m_options.showFrameRate);
    river.capRenderScale(m_options.maxRenderScale);
    return window;
}

void WallpaperWindows::show(RiverWindow *window)
{
    window->setVisible(true);
    // Without a window manager nothing else keeps it under the others.
    if (m_platform.isX11())
        window->lower();
    else if (m_platform.layerShell)
        LayerSurfaces::takeNoInput(window);
}

void WallpaperWindows::laidOut()
{
    // Rebuilt as base pointers, since a QList of RiverWindow pointers does not convert to one of
    // QWindow pointers.
    QList<QWindow *> windows;
    for (RiverWindow *window : m_strips.windows())
        windows.append(window);
    m_visibility.watch(windows);
}

bool WallpaperWindows::drawn(RiverWindow *window) const
{
    return m_visibility.draws(window);
}

void WallpaperWindows::setTexture(int texture)
{
    // A texture named in the options was already set in make and stays.
    if (m_options.texture)
        return;
    for (RiverWindow *window : m_strips.windows())
        window->river().setTexture(texture);
}
