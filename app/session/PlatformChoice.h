#pragma once

#include <QString>
#include <QStringList>

class QScreen;
class QWindow;

// How the program meets a Wayland session (WAYLAND_DISPLAY set), decided
// before the application object exists: the saver and the settings run as
// Wayland clients, the saver's windows as overlay layer-shell surfaces where
// the compositor offers them; the preview and the hack draw into X11 windows
// and stay on X11. A platform the user names in QT_QPA_PLATFORM wins.
namespace WaylandSession {

// Picks the platform for the command line's mode, and the layer shell for
// the saver and the wallpaper. An error line when the mode cannot run here,
// empty otherwise.
QString prepare(const QStringList &arguments);

// With the application object, before the first window: the layer shell
// only where Qt's plugin for it loads; otherwise the saver's full-screen
// fallback, with a line that says why, and for the wallpaper, which has no
// fallback, an error line.
QString confirmLayerShell();

// The saver's or the wallpaper's windows are layer-shell surfaces.
bool usesLayerShell();

// Before it is shown: a saver window covers its output above panels and
// windows, and takes every key.
void makeOverlay(QWindow *window, QScreen *screen);
// Before it is shown: a wallpaper window covers its output under every
// window and panel, and takes no key.
void makeBackground(QWindow *window, QScreen *screen);
// Once shown: the window's surface takes no pointer or touch input (an
// empty input region), which Qt 5 offers no flag for on Wayland.
void takeNoInput(QWindow *window);

} // namespace WaylandSession
