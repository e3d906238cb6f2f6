#include "core/settings/TextureChoice.h"

#include "core/settings/SettingsFile.h"
#include "core/settings/SettingsPaths.h"

#include <QDir>
#include <QFileInfo>

TextureChoice::TextureChoice()
    : m_texture(SettingsFile::readTexture())
{
    // The folders see a file made or renamed into place; the files an edit in place.
    QDir().mkpath(SettingsPaths::userFolder());
    m_watcher.addPaths({QFileInfo(SettingsPaths::besideExecutable(SettingsPaths::iniFileName())).absolutePath(),
                        SettingsPaths::userFolder()});
    watchFiles();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TextureChoice::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TextureChoice::reread);
}

void TextureChoice::watchFiles()
{
    for (const QString &file : {SettingsPaths::besideExecutable(SettingsPaths::iniFileName()),
                                SettingsPaths::userIniPath()})
        if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
            m_watcher.addPath(file);
}

void TextureChoice::reread()
{
    // A file renamed over the old one is a new file to watch.
    watchFiles();
    setTexture(SettingsFile::readTexture());
}

void TextureChoice::setTexture(int texture)
{
    if (texture == m_texture)
        return;
    m_texture = texture;
    emit textureChanged(texture);
}
