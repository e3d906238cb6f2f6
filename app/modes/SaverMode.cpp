#include "app/modes/SaverMode.h"

#include "app/screens/SaverWindows.h"
#include "platform/visibility/Visibility.h"

#include <QApplication>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {

#ifndef Q_OS_WIN
// GNOME's shell shows a new window as a thumbnail while its overview is
// open, and a key goes to the overview's search: closed first, the saver
// covers the screen and takes the keys. The overview comes back on its next
// use. Elsewhere the name is unknown and the call answered at once.
void closeGnomeOverview()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    message.setArguments({QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"),
                          QVariant::fromValue(QDBusVariant(false))});
    message.setAutoStartService(false);
    // Waited for, so that the overview is gone before the windows map; a
    // shell that hangs must not hold up the saver for long.
    bus.call(message, QDBus::Block, 2000);
}
#endif

} // namespace

int runSaver(const QList<QScreen *> &screens, const Platform &platform)
{
    // Nothing to show on: end instead of running a loop with no window.
    if (screens.isEmpty())
        return 0;

#ifndef Q_OS_WIN
    closeGnomeOverview();
#endif
    Visibility visibility(Visibility::saver(), platform);
    SaverWindows windows(visibility, platform);
    windows.layOut(screens);
    return QApplication::exec();
}
