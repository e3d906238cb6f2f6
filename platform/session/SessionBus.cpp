#include "platform/session/SessionBus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace SessionBus {

void startNone()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The user's bus of a systemd session, found by D-Bus without the address.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return;
    // No transport of that name: a connection fails at once, and autolaunch
    // is never tried.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}
