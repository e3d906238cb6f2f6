#pragma once

#include <QStringList>

// Runs as a screen saver daemon's hack on X11 (see HackOptions.h for the
// command line). Bad arguments or a missing window give a one-line error on
// stderr and status 1; otherwise the result is the event loop's.
int runHack(const QStringList &arguments);
