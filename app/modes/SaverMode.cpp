#include "app/Modes.h"

#include "app/host/HostWindow.h"
#include "app/host/ModalOwner.h"
#include "app/host/QtPreview.h"
#include "app/screens/SaverWindows.h"
#include "ui/QtSettings.h"
#include "view/SceneSupport.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

#ifndef Q_OS_WIN
#include "app/session/QuitOnSignal.h"
#endif

int runSaver(const QList<QScreen *> &screens)
{
    // Nothing to show on: end instead of running a loop with no window.
    if (screens.isEmpty())
        return 0;

    SaverWindows windows;
    windows.layOut(screens);
    return QApplication::exec();
}

int runPreview(const QString &hostWindow)
{
    // A preview that cannot draw the scene says why and ends; the settings
    // page shows its own blank area.
    const QString shortfall = SceneSupport::probe(false);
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

int runConfiguration(const QString &ownerText)
{
#ifndef Q_OS_WIN
    // A signal ends the loop like a quit request, so the owner is given back.
    QuitOnSignal quitOnSignal;
#endif
    QtSettings *settings = new QtSettings;
    settings->show();
    int result = 0;
    {
        // Owned and modal, as the settings page that started us expects; a bad
        // handle leaves the dialog on its own.
        const ModalOwner owner(settings, HostWindow::parseHandle(ownerText.toStdString()));
        result = QApplication::exec();
    }
    delete settings; // saves the chosen texture
    return result;
}
