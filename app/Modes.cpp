#include "app/Modes.h"

#include "app/HostWindow.h"
#include "app/QtMain.h"
#include "app/QtPreview.h"
#include "app/SaverWindows.h"
#include "ui/QtSettings.h"

#include <QApplication>
#include <QScreen>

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
    QtPreview *preview = new QtPreview(hostWindow);
    preview->show();
    const int result = QApplication::exec();
    delete preview;
    return result;
}

int runConfiguration(const QString &ownerText)
{
    QtSettings *settings = new QtSettings;
    settings->show();
    // Owned and modal, as the settings page that started us expects; a bad handle
    // leaves the dialog on its own.
    const HostWindow::Handle owner = HostWindow::parseHandle(ownerText.toStdString());
    const HostWindow::Handle dialog = settings->winId();
    if (HostWindow::beginModal(dialog, owner)) {
        QObject::connect(settings, &QDialog::finished, settings,
                         [dialog, owner] { HostWindow::endModal(dialog, owner); });
    }
    const int result = QApplication::exec();
    delete settings; // saves the chosen texture
    return result;
}
