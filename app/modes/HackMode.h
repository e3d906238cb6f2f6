#pragma once

#include <QString>

struct HackOptions;
struct Platform;

// Runs as a screen saver daemon's hack on X11. A missing window gives a
// one-line error on stderr and status 1;
// otherwise the result is the event loop's.
int runHack(const HackOptions &options, const Platform &platform);
