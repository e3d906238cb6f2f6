#pragma once

#include <QString>

// Where the settings and log files live. A portable install keeps them beside
// the executable; a per-user settings file, once it exists, wins, because an
// install folder (the system folder on Windows) is often not writable.
namespace SettingsPaths {

// The file names, the same in both places: Corvane.ini and Corvane.log.
QString iniFileName();
QString logFileName();

QString besideExecutable(const QString &fileName);
QString userIniPath();
QString userFolder();
QString iniPathForReading();

}
