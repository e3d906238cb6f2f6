/*
 * Answers questions about processes from the entries under /proc, so it works on Linux only.
 */
#include "support/Processes.h"

#include <QFile>
#include <QFileInfo>

namespace Processes {

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    // One arg() fills both places: the main thread's id equals the pid.
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                children << child.trimmed().toLongLong();
    return children;
}

bool exists(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace Processes
