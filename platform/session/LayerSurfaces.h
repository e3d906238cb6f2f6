#pragma once

class QScreen;
class QWindow;

// The saver's and the wallpaper's windows as layer-shell surfaces, where
// PlatformChoice chose the layer shell.
namespace LayerSurfaces {

// Before it is shown: a saver window covers its output above panels and
// windows, and takes every key.
void makeOverlay(QWindow *window, QScreen *screen);
// Before it is shown: a wallpaper window covers its output under every
// window and panel, and takes no key.
void makeBackground(QWindow *window, QScreen *screen);
// Once shown: the window's surface takes no pointer or touch input (an
// empty input region), which Qt 5 offers no flag for on Wayland.
void takeNoInput(QWindow *window);

} // namespace LayerSurfaces
