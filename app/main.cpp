#include "app/Modes.h"
#include "app/RunMode.h"
#include "view/ViewSamples.h"

#include <QApplication>
#include <QIcon>

#ifndef Q_OS_WIN
#include "app/HackMode.h"
#include "app/HackOptions.h"
#include "app/ResetSignal.h"
#include "app/SessionBus.h"
#include "app/WaylandSession.h"
#include "app/idle/IdleMode.h"

#include <cstdio>
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // The scene needs a desktop compatibility context, never OpenGL ES.
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
#else
    ResetSignal::ignore();
    // Before the application object, whose platform may reach for a bus.
    SessionBus::startNone();
    // Before the application object, which takes the platform on creation.
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine << QString::fromLocal8Bit(argv[i]);
    // A watcher that shows nothing: no toolkit platform, whatever the session.
    if (isHackCommand(commandLine)
        && (commandLine.contains(QLatin1String("--on-idle")) || commandLine.contains(QLatin1String("-on-idle"))))
        return runOnIdle(argc, argv, commandLine);
    const QString sessionError = WaylandSession::prepare(commandLine);
    if (!sessionError.isEmpty()) {
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(sessionError));
        return 1;
    }
#endif
    QApplication application(argc, argv);
#ifndef Q_OS_WIN
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Corvane.ico")));
    const QString shellError = WaylandSession::confirmLayerShell();
    if (!shellError.isEmpty()) {
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(shellError));
        return 1;
    }
#endif
    // Once, before the first view asks for its samples.
    ViewSamples::probe();
    const QStringList arguments = QCoreApplication::arguments();
#ifndef Q_OS_WIN
    // Screen saver daemons on X11 start their hacks with options of their own.
    if (isHackCommand(arguments))
        return runHack(arguments);
#endif

    switch (selectRunMode(arguments)) {
    case RunMode::Saver:
        return runSaver(QGuiApplication::screens());
    case RunMode::Preview:
        return runPreview(arguments.value(2));
    case RunMode::Configuration:
        break;
    }
    return runConfiguration(configurationOwner(arguments));
}
