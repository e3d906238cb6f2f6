#include "app/modes/PreviewMode.h"

#include "app/host/QtPreview.h"
#include "view/DriverProbe.h"

#include <QApplication>

#include <cstdio>

int runPreview(const QString &hostWindow)
{
    // The settings page shows its own blank area.
    const QString shortfall = DriverProbe::shortfall(false);
    if (!shortfall.isEmpty()) {
        std::fprintf(stderr, "Corvane: %s\n", qPrintable(shortfall));
        return 1;
    }
    QtPreview *preview = new QtPreview(hostWindow);
    preview->showInHost();
    const int result = QApplication::exec();
    delete preview;
    return result;
}
