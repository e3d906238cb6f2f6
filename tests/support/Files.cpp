/*
 * Reads and writes whole files for tests, reporting failure through the return value alone.
 */
#include "Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray Files::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Files::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Comparing the byte count catches a partial write, and flush() one that fails late.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
        && file.flush();
}

bool Files::writeSettings(const QString &path, const QByteArray &content)
{
    static int written = 0;
    if (!write(path, content))
        return false;
    // Times in the past, ten seconds apart: never equal, whatever the clock's tick.
    QFile file(path);
    // Opened without truncating, so the content stays. The first call dates its file 3610 seconds
    // back, the second 3620.
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - 10 * ++written),
                            QFileDevice::FileModificationTime);
}
