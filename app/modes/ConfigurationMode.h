#pragma once

#include <QString>

// The settings dialog until it is closed; the chosen texture is saved then.
// ownerText: the handle of the window that owns the dialog (see
// HostWindow::parseHandle), or empty.
int runConfiguration(const QString &ownerText);
