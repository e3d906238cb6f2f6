#include "app/modes/WallpaperMode.h"

#include "app/command/Command.h"
#include "app/screens/WallpaperWindows.h"
#include "app/session/QuitOnSignal.h"
#include "app/session/SingleInstance.h"
#include "app/visibility/WallpaperVisibility.h"
#include "view/Messages.h"
#include "view/SceneSupport.h"

#include <QApplication>
#include <QScreen>

int runWallpaper(const WallpaperOptions &options, bool layerShell)
{
    SingleInstance instance(QStringLiteral("corvane-wallpaper"));
    if (!instance.acquire()) {
        Messages::print(QStringLiteral("a wallpaper is already running on this display (%1)").arg(instance.path()));
        return 1;
    }
    const QString shortfall = SceneSupport::probe(false);
    if (!shortfall.isEmpty()) {
        Messages::print(shortfall);
        return 1;
    }
    QuitOnSignal quitOnSignal;
    WallpaperVisibility visibility(options.runOnBattery);
    // With no screen for the moment it waits for one, as desktops start.
    WallpaperWindows windows(options, visibility, layerShell);
    windows.layOut(QGuiApplication::screens());
    return QApplication::exec();
}
