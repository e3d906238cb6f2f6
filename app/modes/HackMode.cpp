#include "app/modes/HackMode.h"

#include "core/command/Command.h"
#include "app/host/HostEmbedding.h"
#include "core/log/Messages.h"
#include "platform/host/HostWindowX11.h"
#include "platform/session/QuitOnSignal.h"
#include "platform/visibility/Visibility.h"
#include "view/DriverProbe.h"
#include "view/surfaces/RiverWindow.h"

#include <QApplication>
#include <QScopedPointer>

namespace {

// The daemon names the window to draw on here; without it --root means the root window.
const char daemonWindowVariable[] = "XSCREENSAVER_WINDOW";

const QSize ownWindowSize(640, 360);

int fail(const QString &message)
{
    Messages::print(message);
    return 1;
}

QString hexId(HostWindow::Handle handle)
{
    return QStringLiteral("0x") + QString::number(handle, 16);
}

// Where to draw: 0 for a window of our own, or the host; an error otherwise.
HostWindow::Handle hostWindow(const HackOptions &options, QString &error)
{
    switch (options.target) {
    case HackOptions::Target::OwnWindow:
        return 0;
    case HackOptions::Target::WindowId:
        return options.windowId;
    case HackOptions::Target::Root:
        break;
    }
    const QString named = QString::fromLocal8Bit(qgetenv(daemonWindowVariable));
    if (named.isEmpty())
        return HostWindow::rootWindow();
    const HostWindow::Handle id = HostWindow::parseHandle(named.toStdString());
    if (id == 0)
        error = QStringLiteral("%1: \"%2\" is not a window id (decimal or 0x hex)")
                    .arg(daemonWindowVariable, named);
    return id;
}

} // namespace

int runHack(const HackOptions &options, const Platform &platform)
{
    QString error;
    const HostWindow::Handle host = hostWindow(options, error);
    if (!error.isEmpty())
        return fail(error);
    if (host != 0 && !HostWindow::isWindow(host))
        return fail(QStringLiteral("no window %1").arg(hexId(host)));

    // The daemon shows its own blank screen when a hack ends.
    const QString shortfall = DriverProbe::shortfall(false);
    if (!shortfall.isEmpty())
        return fail(shortfall);

    // Before any window: the daemon may end us at any moment from here on.
    QuitOnSignal quitOnSignal;

    QScopedPointer<RiverWindow> view(new RiverWindow(0, 1));
    if (options.texture)
        view->river().setTexture(*options.texture);
    view->river().setShowFrameRate(options.showFrameRate);
    // A locker shows the hack while the session is locked: only the
    // displays going dark put it to sleep.
    Visibility visibility(Visibility::lockerPicture(), platform);
    RiverWindow *window = view.data();
    const auto follow = [&visibility, window] { window->setAsleep(!visibility.draws(window)); };
    QObject::connect(&visibility, &Visibility::changed, window, follow);
    follow();

    if (host == 0) {
        view->setTitle(QStringLiteral("Corvane"));
        view->resize(ownWindowSize);
        view->show();
        return QApplication::exec();
    }

    const bool onRoot = host == HostWindow::rootWindow();
    // On the bare root window no window manager may frame or move us.
    const Qt::WindowFlags flags = onRoot ? Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                                         : Qt::FramelessWindowHint;
    HostEmbedding embedding(view.data(), host, HostEmbedding::Size::Followed, flags);
    // The daemon's window hides the pointer; a desktop background must not.
    if (options.target == HackOptions::Target::Root && !onRoot)
        view->setCursor(Qt::BlankCursor);
    if (!embedding.embed())
        return fail(QStringLiteral("cannot draw into window %1").arg(hexId(host)));
    embedding.show();
    if (onRoot)
        view->lower(); // a background, under every other window
    return QApplication::exec();
}
