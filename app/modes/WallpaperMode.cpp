/*
 * Runs the wallpaper for one display: claims the single instance, checks the driver, then lays out
 * the windows and enters the event loop. Either check failing prints its reason and returns status
 * 1 before any window is made.
 */
#include "app/modes/WallpaperMode.h"

#include "core/Platform.h"
#include "core/command/Command.h"
#include "app/screens/WallpaperWindows.h"
#include "core/log/Messages.h"
#include "platform/session/QuitOnSignal.h"
#include "platform/session/SingleInstance.h"
#include "platform/visibility/Visibility.h"
#include "view/DriverProbe.h"

#include <QApplication>
#include <QScreen>

int runWallpaper(const WallpaperOptions &options, const Platform &platform)
{
    SingleInstance instance(QStringLiteral("corvane-wallpaper"), platform.display);
    if (!instance.acquire()) {
        Messages::print(QStringLiteral("a wallpaper is already running on this display (%1)").arg(instance.path()));
        return 1;
    }
    const QString shortfall = DriverProbe::shortfall(false);
    if (!shortfall.isEmpty()) {
        Messages::print(shortfall);
        return 1;
    }
    QuitOnSignal quitOnSignal;
    // Declared before the windows that are given it, so it is destroyed after them.
    Visibility visibility(Visibility::wallpaper(options.runOnBattery), platform);
    // With no screen for the moment it waits for one, as desktops start.
    WallpaperWindows windows(options, visibility, platform);
    windows.layOut(QGuiApplication::screens());
    return QApplication::exec();
}
