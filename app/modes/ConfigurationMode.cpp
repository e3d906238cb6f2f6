#include "app/modes/ConfigurationMode.h"

#include "platform/host/HostWindow.h"
#include "app/host/ModalOwner.h"
#include "ui/QtSettings.h"

#include <QApplication>

#ifndef Q_OS_WIN
#include "platform/session/QuitOnSignal.h"
#endif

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
