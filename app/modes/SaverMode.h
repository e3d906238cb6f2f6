#pragma once

#include <QList>

class QScreen;

// The saver's windows on every screen until a key, a click or a move ends
// it; on none, it ends at once. The result is the event loop's.
// layerShell: the windows are overlay layer-shell surfaces (PlatformChoice).
int runSaver(const QList<QScreen *> &screens, bool layerShell);
