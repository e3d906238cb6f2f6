#include "platform/session/SingleInstance.h"

#include <QDir>
#include <QRegularExpression>
#include <QtGlobal>

#include <unistd.h>

namespace {

// The session's display: a Wayland socket (a name or a path) or an X display.
QString displayName()
{
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString name = !wayland.isEmpty() && !qgetenv("QT_QPA_PLATFORM").startsWith("xcb")
        ? QStringLiteral("wayland-") + wayland
        : QStringLiteral("x11-") + qEnvironmentVariable("DISPLAY");
    return QString(name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
}

// The runtime folder is the user's own; elsewhere the user's id keeps users apart.
QString lockPath(const QString &kind)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("%1-%2.lock").arg(kind, displayName()));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2-%3.lock").arg(kind).arg(getuid()).arg(displayName()));
}

} // namespace

SingleInstance::SingleInstance(const QString &kind)
    : m_path(lockPath(kind))
    , m_lock(m_path)
{
    // Held as long as the process lives, however long that is.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock.tryLock(0);
}
