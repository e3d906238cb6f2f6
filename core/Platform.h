#pragma once

#include <QString>

// Where the program shows its windows: decided once, before the application
// object exists (PlatformChoice on Linux, main on Windows), and handed to
// whoever needs to know.
struct Platform
{
    enum class WindowSystem { Windows, X11, Wayland, Other };

    WindowSystem windowSystem = WindowSystem::Other;
    // The saver's or the wallpaper's windows are layer-shell surfaces.
    bool layerShell = false;
    // The session's display as a name: "wayland-" and the socket, or "x11-" and the X display.
    QString display;

    bool isX11() const { return windowSystem == WindowSystem::X11; }
    bool isWayland() const { return windowSystem == WindowSystem::Wayland; }
};
