#include "app/modes/WallpaperMode.h"

#include "core/command/Command.h"
#include "app/screens/WallpaperWindows.h"
#include "platform/session/QuitOnSignal.h"
#include "platform/session/SingleInstance.h"
#include "platform/visibility/Visibility.h"
#include "view/DriverProbe.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

int runWallpaper(const WallpaperOptions &options, bool layerShell)
{
    SingleInstance instance(QStringLiteral("corvane-wallpaper"));
    if (!instance.acquire()) {
        std::fprintf(stderr, "Corvane: a wallpaper is already running on this display (%s)\n",
                     qPrintable(instance.path()));
        return 1;
    }
    const QString shortfall = DriverProbe::shortfall(false);
    if (!shortfall.isEmpty()) {
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(shortfall));
        return 1;
    }
    QuitOnSignal quitOnSignal;
    Visibility visibility(Visibility::wallpaper(options.runOnBattery));
    // With no screen for the moment it waits for one, as desktops start.
    WallpaperWindows windows(options, visibility, layerShell);
    windows.layOut(QGuiApplication::screens());
    return QApplication::exec();
}
