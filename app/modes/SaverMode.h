#pragma once

#include <QList>

struct Platform;
class QScreen;

// The saver's windows on every screen until a key, a click or a move ends
// it; on none, it ends at once. The result is the event loop's.
// Where the platform has the layer shell, the windows are overlay
// layer-shell surfaces.
int runSaver(const QList<QScreen *> &screens, const Platform &platform);
