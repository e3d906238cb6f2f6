#include "platform/session/PlatformChoice.h"

#include "core/command/Command.h"
#include "core/log/Messages.h"

#include <LayerShellQt/Shell>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstring>

namespace {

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

PlatformChoice::PlatformChoice(const Command &command)
    : m_onIdle(command.mode == Mode::OnIdle)
{
    if (!isSet("WAYLAND_DISPLAY") || m_onIdle)
        return;
    const bool userPlatform = isSet("QT_QPA_PLATFORM");

    const Mode mode = command.mode;
    if (mode == Mode::Hack || mode == Mode::Preview) {
        if (userPlatform)
            return;
        // Another program's window to draw into is an X11 window: XWayland's.
        if (!isSet("DISPLAY")) {
            m_error = QStringLiteral("%1 draws into X11 windows, and this Wayland session has no X display "
                                     "(DISPLAY is not set)")
                          .arg(mode == Mode::Hack ? QStringLiteral("the hack") : QStringLiteral("the preview"));
            return;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return;
    }

    if (!userPlatform)
        qputenv("QT_QPA_PLATFORM", "wayland");
    m_layerShellNeeded = mode == Mode::Wallpaper;
    if ((mode != Mode::Saver && mode != Mode::Wallpaper) || !qgetenv("QT_QPA_PLATFORM").startsWith("wayland"))
        return;
    if (compositorOffersLayerShell()) {
        // For every window of the process, so only in the saver and the wallpaper.
        LayerShellQt::Shell::useLayerShell();
        // Should the plugin fail to load after all, Qt takes the next shell:
        // an ordinary window shows, where a window without a shell would not.
        qputenv("QT_WAYLAND_SHELL_INTEGRATION", QByteArray(layerShellKey) + ";xdg-shell");
        m_layerShell = true;
    } else if (m_layerShellNeeded) {
        m_error = QStringLiteral("this compositor offers no layer shell: %1").arg(QLatin1String(wallpaperNeeds));
    } else {
        Messages::print(QStringLiteral("this compositor offers no layer shell: %1").arg(QLatin1String(fallbackLine)));
    }
}

Platform PlatformChoice::platform() const
{
    // As Qt will pick it from here on: the platform named, or X11 by default.
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    Platform platform;
    if (m_onIdle)
        platform.windowSystem = isSet("WAYLAND_DISPLAY") && !named.startsWith("xcb") ? Platform::WindowSystem::Wayland
                                                                                     : Platform::WindowSystem::X11;
    else if (named.startsWith("wayland"))
        platform.windowSystem = Platform::WindowSystem::Wayland;
    else if (named.isEmpty() || named.startsWith("xcb"))
        platform.windowSystem = Platform::WindowSystem::X11;
    platform.layerShell = m_layerShell;
    platform.display = platform.isWayland() ? QStringLiteral("wayland-") + qEnvironmentVariable("WAYLAND_DISPLAY")
                                            : QStringLiteral("x11-") + qEnvironmentVariable("DISPLAY");
    return platform;
}

QString PlatformChoice::confirmLayerShell()
{
    if (!m_layerShell || layerShellPluginLoads())
        return QString();
    if (m_layerShellNeeded)
        return QStringLiteral("Qt's layer-shell plugin (wayland-shell-integration/liblayer-shell.so, from "
                              "layer-shell-qt) is not installed: %1")
            .arg(QLatin1String(wallpaperNeeds));
    // Qt picks the shell when the first window is made, so it is not too late.
    qputenv("QT_WAYLAND_SHELL_INTEGRATION", "xdg-shell");
    m_layerShell = false;
    Messages::print(QStringLiteral("Qt's layer-shell plugin (wayland-shell-integration/liblayer-shell.so, from "
                                   "layer-shell-qt) is not installed: %1")
                        .arg(QLatin1String(fallbackLine)));
    return QString();
}
