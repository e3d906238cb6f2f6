#pragma once

struct Platform;
struct WallpaperOptions;

// The river as the desktop's background (--wallpaper), on every screen until
// SIGTERM or SIGINT, which end it with status 0. A second one on the same
// display says one runs and ends with status 1. Where the platform has the
// layer shell, the windows are background layer-shell surfaces.
int runWallpaper(const WallpaperOptions &options, const Platform &platform);
