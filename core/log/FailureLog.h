#pragma once

#include <QByteArray>
#include <QString>

// Corvane.log: why the view could not draw as asked. A driver short of
// what the scene needs, a shader program that did not build, a smaller
// frame's pass that failed: each write replaces the whole file.
namespace FailureLog {

// Beside the executable, or in the per-user folder when that is not writable.
void write(const QByteArray &text);

// A driver's log as UTF-8 bytes: the toolkit reads it as Latin-1.
QByteArray fromDriver(const QString &log);

}
