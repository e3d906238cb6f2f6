#include "core/Platform.h"
#include "core/command/Command.h"
#include "app/modes/ConfigurationMode.h"
#include "app/modes/PreviewMode.h"
#include "app/modes/SaverMode.h"
#include "core/log/Messages.h"
#include "view/ViewSamples.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

#ifndef Q_OS_WIN
#include "app/modes/HackMode.h"
#include "app/modes/OnIdleMode.h"
#include "app/modes/WallpaperMode.h"
#include "platform/session/PlatformChoice.h"
#include "platform/session/ResetSignal.h"
#include "platform/session/SessionBus.h"
#endif

int main(int argc, char **argv)
{
#ifndef Q_OS_WIN
    ResetSignal::ignore();
#endif
    // Read once, before the application object, which takes the platform on
    // creation.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Command command = readCommand(arguments);
    if (!command.error.isEmpty()) {
        Messages::print(command.error);
        return 1;
    }
    if (command.mode == Mode::Help) {
        std::fputs(qPrintable(optionsHelp()), stdout);
        return 0;
    }
#ifdef Q_OS_WIN
    // The scene needs a desktop compatibility context, never OpenGL ES.
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    Platform platform;
    platform.windowSystem = Platform::WindowSystem::Windows;
#else
    // Before the application object, whose platform may reach for a bus.
    SessionBus::startNone();
    // A watcher that shows nothing: no toolkit platform, whatever the session.
    PlatformChoice choice(command);
    if (command.mode == Mode::OnIdle)
        return runOnIdle(argc, argv, command.onIdle, choice.platform());
    if (!choice.error().isEmpty()) {
        Messages::print(choice.error());
        return 1;
    }
#endif
    QApplication application(argc, argv);
#ifndef Q_OS_WIN
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Corvane.ico")));
    const QString shellError = choice.confirmLayerShell();
    if (!shellError.isEmpty()) {
        Messages::print(shellError);
        return 1;
    }
    const Platform platform = choice.platform();
#endif
    // Once, before the first view asks for its samples.
    ViewSamples::probe();

    switch (command.mode) {
    case Mode::Saver:
        return runSaver(QGuiApplication::screens(), platform);
    case Mode::Preview:
        return runPreview(command.window);
#ifndef Q_OS_WIN
    case Mode::Hack:
        return runHack(command.hack, platform);
    case Mode::Wallpaper:
        return runWallpaper(command.wallpaper, platform);
#endif
    default:
        break;
    }
    return runConfiguration(command.window);
}
