#pragma once

#include <QByteArray>
#include <QString>

// Files the tests read and write, as a user's program would find them.
namespace Files {

// The whole file; empty when it cannot be read.
QByteArray read(const QString &path);

// The file's folders made, its bytes written whole and flushed; false when any of it failed.
bool write(const QString &path, const QByteArray &content);

// As write(), with a modification time of its own for every call. QSettings
// keeps a file it has read until the file's size or time changes, and a case
// may rewrite it at the same size within one tick of the file system's clock.
bool writeSettings(const QString &path, const QByteArray &content);

}
