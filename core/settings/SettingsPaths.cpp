/*
 * Builds the settings and log paths from one base name, beside the executable or in the per-user
 * folder.
 */
#include "core/settings/SettingsPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace {

// The per-user file is <folder>/<name>/<name>.ini, so it and the file beside
// the executable share their name.
const char *const baseName = "Corvane";

}

namespace SettingsPaths {

QString iniFileName()
{
    return QLatin1String(baseName) + QLatin1String(".ini");
}

QString logFileName()
{
    return QLatin1String(baseName) + QLatin1String(".log");
}

QString besideExecutable(const QString &fileName)
{
    // applicationDirPath needs the application object to exist already.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

QString userIniPath()
{
    // This QSettings is made only to ask where per-user INI files go; no value is set, so nothing
    // is written.
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QLatin1String(baseName), QLatin1String(baseName)).fileName();
}

QString userFolder()
{
    return QFileInfo(userIniPath()).absolutePath();
}

QString iniPathForReading()
{
    const QString user = userIniPath();
    if (QFileInfo::exists(user))
        return user;
    return besideExecutable(iniFileName());
}

}
