#pragma once

#include <QList>
#include <QString>

class QScreen;

// Each mode creates its windows, runs the event loop and destroys the windows
// after it; the result is the loop's.
int runSaver(const QList<QScreen *> &screens);
int runPreview(const QString &hostWindow);
// ownerText: the handle of the window that owns the dialog (see
// HostWindow::parseHandle), or empty.
int runConfiguration(const QString &ownerText);
