#pragma once

#include <QString>

// The preview inside the settings page's window (hostWindow, see
// HostWindow::parseHandle) until that window goes. A preview that cannot
// draw the scene says why and ends with status 1.
int runPreview(const QString &hostWindow);
