#pragma once

#include "core/Platform.h"

#include <QString>

struct Command;

// How the program meets a Wayland session (WAYLAND_DISPLAY set), decided
// before the application object exists: the saver and the settings run as
// Wayland clients, the saver's and the wallpaper's windows as layer-shell
// surfaces where the compositor offers them; the preview and the hack draw
// into X11 windows and stay on X11. A platform the user names in
// QT_QPA_PLATFORM wins. The watcher for idle shows nothing: its platform is
// the session's, and nothing is set for it.
class PlatformChoice
{
public:
    // Picks the platform for the command's mode, and the layer shell for the
    // saver and the wallpaper.
    explicit PlatformChoice(const Command &command);

    // Why the mode cannot run here; empty when it can.
    QString error() const { return m_error; }

    // With the application object, before the first window: the layer shell
    // only where Qt's plugin for it loads; otherwise the saver's full-screen
    // fallback, with a line that says why, and for the wallpaper, which has
    // no fallback, an error line.
    QString confirmLayerShell();

    // What was decided; after confirmLayerShell, final.
    Platform platform() const;

private:
    QString m_error;
    bool m_layerShell = false;
    bool m_layerShellNeeded = false; // the wallpaper's: no fallback
    bool m_onIdle = false;
};
