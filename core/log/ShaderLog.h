#pragma once

#include <QByteArray>
#include <QString>

// Corvane.log: why a shader program of the view could not be built, the only
// failure the view records. Each write replaces the whole file.
namespace ShaderLog {

// Beside the executable, or in the per-user folder when that is not writable.
void write(const QByteArray &text);

// A driver's log as UTF-8 bytes: the toolkit reads it as Latin-1.
QByteArray fromDriver(const QString &log);

}
