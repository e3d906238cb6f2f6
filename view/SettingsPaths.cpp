/*
 * Picks the settings file to read: the user's own, at the path QSettings gives it, or else the one
 * beside the executable.
 */
#include "view/SettingsPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace SettingsPaths {

QString besideExecutable(const QString &fileName)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

QString userIniPath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope,
                     QStringLiteral("Corvane"), QStringLiteral("Corvane")).fileName();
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
    // Returned without a check that it exists, so callers must cope with a missing file.
    return besideExecutable(QStringLiteral("Corvane.ini"));
}

}
