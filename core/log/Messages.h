#pragma once

#include <QString>

// What the program tells on standard error: every line under one prefix,
// whichever mode, name or fixture the program runs as.
namespace Messages {

// The message as one line under the prefix, without its line end.
QString line(const QString &message);

// The line printed on standard error.
void print(const QString &message);

}
