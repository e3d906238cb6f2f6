#include "platform/session/SingleInstance.h"

#include <QDir>
#include <QRegularExpression>
#include <QtGlobal>

#include <unistd.h>

namespace {

// A display's name as a part of a file name: a Wayland socket may be a path.
QString fileNamePart(const QString &display)
{
    return QString(display).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
}

// The runtime folder is the user's own; elsewhere the user's id keeps users apart.
QString lockPath(const QString &kind, const QString &display)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("%1-%2.lock").arg(kind, fileNamePart(display)));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2-%3.lock").arg(kind).arg(getuid()).arg(fileNamePart(display)));
}

} // namespace

SingleInstance::SingleInstance(const QString &kind, const QString &display)
    : m_path(lockPath(kind, display))
    , m_lock(m_path)
{
    // Held as long as the process lives, however long that is.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock.tryLock(0);
}
