/*
 * Keeps the texture index under one key of an INI file, in the place SettingsPaths picks.
 */
#include "core/settings/SettingsFile.h"

#include "core/settings/SettingsPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString textureKey = QStringLiteral("Texture");

bool writeTextureIndex(const QString &path, int index)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(textureKey, index);
    // Writes the file now, so that status() can tell whether this place was writable.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}

namespace SettingsFile {

int readTexture()
{
    const QString path = SettingsPaths::iniPathForReading();
    if (!QFileInfo::exists(path))
        return 0;
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(textureKey, QVariant()).toInt();
}

void saveTexture(int index)
{
    const QString userPath = SettingsPaths::userIniPath();
    // Once the per-user file exists it is the one read, so a value written beside the executable
    // would go unseen.
    if (!QFileInfo::exists(userPath)
        && writeTextureIndex(SettingsPaths::besideExecutable(SettingsPaths::iniFileName()), index))
        return;
    QDir().mkpath(SettingsPaths::userFolder());
    writeTextureIndex(userPath, index);
}

}
