#include "app/modes/SaverMode.h"

#include "app/screens/SaverWindows.h"

#include <QApplication>

int runSaver(const QList<QScreen *> &screens, bool layerShell)
{
    // Nothing to show on: end instead of running a loop with no window.
    if (screens.isEmpty())
        return 0;

    SaverWindows windows(layerShell);
    windows.layOut(screens);
    return QApplication::exec();
}
