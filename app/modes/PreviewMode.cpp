#include "app/modes/PreviewMode.h"

#include "app/host/QtPreview.h"
#include "view/Messages.h"
#include "view/SceneSupport.h"

#include <QApplication>

int runPreview(const QString &hostWindow)
{
    // The settings page shows its own blank area.
    const QString shortfall = SceneSupport::probe(false);
    if (!shortfall.isEmpty()) {
        Messages::print(shortfall);
        return 1;
    }
    QtPreview *preview = new QtPreview(hostWindow);
    preview->showInHost();
    const int result = QApplication::exec();
    delete preview;
    return result;
}
