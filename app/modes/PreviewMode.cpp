/*
 * Checks that the driver can draw the scene, then runs the preview until the event loop ends.
 */
#include "app/modes/PreviewMode.h"

#include "app/host/QtPreview.h"
#include "core/log/Messages.h"
#include "view/DriverProbe.h"

#include <QApplication>

int runPreview(const QString &hostWindow)
{
    // The settings page shows its own blank area.
    const QString shortfall = DriverProbe::shortfall(false);
    if (!shortfall.isEmpty()) {
        Messages::print(shortfall);
        return 1;
    }
    QtPreview *preview = new QtPreview(hostWindow);
    preview->showInHost();
    const int result = QApplication::exec();
    // Deleted here, while the caller's QApplication still exists, as a window needs it.
    delete preview;
    return result;
}
