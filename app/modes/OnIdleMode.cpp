/*
 * Picks one source of idle time, hands it to an IdleWatcher and stays in the event loop. The
 * single-instance check comes first, so a second watcher ends before it tries any source. Each
 * failure on the way prints one line and returns status 1, and the objects that do the work live
 * on the stack of runOnIdle() until the loop ends.
 */
#include "app/modes/OnIdleMode.h"

#include "core/Platform.h"
#include "core/command/Command.h"
#include "core/log/Messages.h"
#include "platform/idle/IdleWatcher.h"
#include "platform/idle/MutterIdleMonitor.h"
#include "platform/idle/WaylandIdleNotify.h"
#include "platform/idle/X11IdleTime.h"
#include "platform/session/QuitOnSignal.h"
#include "platform/session/SingleInstance.h"

#include <QCoreApplication>

namespace {

int fail(const QString &message)
{
    Messages::print(message);
    return 1;
}

// GNOME's monitor first: it knows the session manager's inhibits. Then the
// session's own display server.
std::unique_ptr<IdleSource> chooseSource(int milliseconds, const Platform &platform)
{
    // Being offered is not enough: a monitor that fails to start is dropped, and the display
    // server gets its turn.
    if (MutterIdleMonitor::isOffered()) {
        std::unique_ptr<IdleSource> mutter(new MutterIdleMonitor(milliseconds));
        if (mutter->start())
            return mutter;
    }
    std::unique_ptr<IdleSource> server;
    if (platform.isWayland())
        server.reset(new WaylandIdleNotify(milliseconds));
    else if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        server.reset(new X11IdleTime(milliseconds));
    // Null here means neither Wayland nor a DISPLAY was found, which the caller reports just like
    // a source that did not start.
    if (server && server->start())
        return server;
    return nullptr;
}

} // namespace

int runOnIdle(int &argc, char **argv, const OnIdleOptions &options, const Platform &platform)
{
    QCoreApplication application(argc, argv);
    SingleInstance instance(QStringLiteral("corvane-on-idle"), platform.display);
    if (!instance.acquire())
        return fail(QStringLiteral("a watcher for idle is already running in this session (%1)").arg(instance.path()));
    // The sources count in milliseconds: 300 seconds become 300000.
    std::unique_ptr<IdleSource> source = chooseSource(options.idleSeconds * 1000, platform);
    if (!source)
        return fail(QStringLiteral("nothing here tells when the session is idle: neither GNOME's idle monitor, nor "
                                   "the X server's screen saver extension, nor the Wayland compositor's idle "
                                   "notifications"));
    // Before the first saver: a signal from here on ends both.
    QuitOnSignal quitOnSignal;
    // Takes over the source, which is null in this function afterwards, and gets this same program
    // with /s as the command to run.
    IdleWatcher watcher(std::move(source), {QCoreApplication::applicationFilePath(), QStringLiteral("/s")},
                        !platform.isWayland());
    return QCoreApplication::exec();
}
