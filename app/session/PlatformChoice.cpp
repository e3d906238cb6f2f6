#include "app/session/WaylandSession.h"

#include "app/HackOptions.h"
#include "app/RunMode.h"

#include <LayerShellQt/Shell>
#include <LayerShellQt/Window>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

bool layerShell = false;
bool wallpaper = false; // the layer shell is needed, not only wanted

const char layerShellInterface[] = "zwlr_layer_shell_v1";

void announced(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, layerShellInterface) == 0)
        *static_cast<bool *>(data) = true;
}

void withdrawn(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener = {announced, withdrawn};

bool isSet(const char *variable)
{
    return !qEnvironmentVariableIsEmpty(variable);
}

// Whether the compositor named by WAYLAND_DISPLAY offers the layer shell.
bool compositorOffersLayerShell()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

const char layerShellKey[] = "layer-shell";

// Qt's layer-shell integration is a plugin of its own package: the
// compositor may offer the protocol while this system lacks the plugin.
bool layerShellPluginLoads()
{
    for (const QString &path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + QStringLiteral("/wayland-shell-integration"));
        for (const QString &file : folder.entryList(QDir::Files)) {
            QPluginLoader plugin(folder.filePath(file));
            const QJsonArray keys =
                plugin.metaData().value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            if (keys.contains(QLatin1String(layerShellKey)) && plugin.load())
                return true;
        }
    }
    return false;
}

const char fallbackLine[] = "one full-screen window per output instead, as any full-screen program has";
// A background only the layer shell can place: no window may ask to lie under the others.
const char wallpaperNeeds[] = "the wallpaper needs it";

} // namespace

namespace WaylandSession {

QString prepare(const QStringList &arguments)
{
    if (!isSet("WAYLAND_DISPLAY"))
        return QString();
    const bool userPlatform = isSet("QT_QPA_PLATFORM");

    const bool hack = isHackCommand(arguments);
    wallpaper = hack && parseHackOptions(arguments).options.wallpaper;
    const RunMode mode = selectRunMode(arguments);
    if ((hack && !wallpaper) || mode == RunMode::Preview) {
        if (userPlatform)
            return QString();
        // Another program's window to draw into is an X11 window: XWayland's.
        if (!isSet("DISPLAY"))
            return QStringLiteral("%1 draws into X11 windows, and this Wayland session has no X display "
                                  "(DISPLAY is not set)")
                .arg(hack ? QStringLiteral("the hack") : QStringLiteral("the preview"));
        qputenv("QT_QPA_PLATFORM", "xcb");
        return QString();
    }

    if (!userPlatform)
        qputenv("QT_QPA_PLATFORM", "wayland");
    if ((mode != RunMode::Saver && !wallpaper) || !qgetenv("QT_QPA_PLATFORM").startsWith("wayland"))
        return QString();
    if (compositorOffersLayerShell()) {
        // For every window of the process, so only in the saver.
        LayerShellQt::Shell::useLayerShell();
        // Should the plugin fail to load after all, Qt takes the next shell:
        // an ordinary window shows, where a window without a shell would not.
        qputenv("QT_WAYLAND_SHELL_INTEGRATION", QByteArray(layerShellKey) + ";xdg-shell");
        layerShell = true;
    } else if (wallpaper) {
        return QStringLiteral("this compositor offers no layer shell: %1").arg(QLatin1String(wallpaperNeeds));
    } else {
        std::fprintf(stderr, "Corvane: this compositor offers no layer shell: %s\n", fallbackLine);
    }
    return QString();
}

QString confirmLayerShell()
{
    if (!layerShell || layerShellPluginLoads())
        return QString();
    if (wallpaper)
        return QStringLiteral("Qt's layer-shell plugin (wayland-shell-integration/liblayer-shell.so, from "
                              "layer-shell-qt) is not installed: %1")
            .arg(QLatin1String(wallpaperNeeds));
    // Qt picks the shell when the first window is made, so it is not too late.
    qputenv("QT_WAYLAND_SHELL_INTEGRATION", "xdg-shell");
    layerShell = false;
    std::fprintf(stderr, "Corvane: Qt's layer-shell plugin (wayland-shell-integration/liblayer-shell.so, from "
                         "layer-shell-qt) is not installed: %s\n", fallbackLine);
    return QString();
}

bool usesLayerShell()
{
    return layerShell;
}

} // namespace WaylandSession

namespace {

// The whole output, panels' reserved edges included.
LayerShellQt::Window *coverOutput(QWindow *window, QScreen *screen)
{
    LayerShellQt::Window *surface = LayerShellQt::Window::get(window);
    surface->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop | LayerShellQt::Window::AnchorBottom
                                                      | LayerShellQt::Window::AnchorLeft
                                                      | LayerShellQt::Window::AnchorRight));
    surface->setExclusiveZone(-1);
    surface->setDesiredOutput(screen);
    return surface;
}

} // namespace

namespace WaylandSession {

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
    wl_region *nothing = wl_compositor_create_region(compositor);
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);
    // Taken with the surface's next frame.
}

} // namespace WaylandSession
