/*
 * Gives a window its layer-shell role before it is shown, and its input region afterwards. Both
 * roles start from one helper that stretches the window over the given output; they differ in
 * layer, keyboard interactivity and scope. The input region goes around LayerShellQt, straight to
 * the compositor through the Wayland objects Qt holds.
 */
#include "platform/session/LayerSurfaces.h"

#include <LayerShellQt/Window>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace {

// The whole output, panels' reserved edges included.
LayerShellQt::Window *coverOutput(QWindow *window, QScreen *screen)
{
    LayerShellQt::Window *surface = LayerShellQt::Window::get(window);
    // Anchored to opposite edges on both axes, the surface is stretched to the output's width and
    // height.
    surface->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop | LayerShellQt::Window::AnchorBottom
                                                      | LayerShellQt::Window::AnchorLeft
                                                      | LayerShellQt::Window::AnchorRight));
    // With 0 the compositor would move the window clear of the panels.
    surface->setExclusiveZone(-1);
    surface->setDesiredOutput(screen);
    return surface;
}

} // namespace

namespace LayerSurfaces {

void makeOverlay(QWindow *window, QScreen *screen)
{
    LayerShellQt::Window *surface = coverOutput(window, screen);
    surface->setLayer(LayerShellQt::Window::LayerOverlay);
    surface->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityExclusive);
    surface->setScope(QStringLiteral("corvane"));
}

void makeBackground(QWindow *window, QScreen *screen)
{
    LayerShellQt::Window *surface = coverOutput(window, screen);
    surface->setLayer(LayerShellQt::Window::LayerBackground);
    surface->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityNone);
    surface->setScope(QStringLiteral("corvane-wallpaper"));
}

void takeNoInput(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return;
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    auto *compositor = static_cast<wl_compositor *>(native->nativeResourceForIntegration("compositor"));
    if (!surface || !compositor)
        return;
    // A new region is empty until a rectangle is added; a null region would mean the opposite,
    // input everywhere.
    wl_region *nothing = wl_compositor_create_region(compositor);
    wl_surface_set_input_region(surface, nothing);
    // The compositor copied the region with the request, so it can go now.
    wl_region_destroy(nothing);
    // Taken with the surface's next frame.
}

} // namespace LayerSurfaces
