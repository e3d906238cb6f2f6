#include "app/TextureChoice.h"

#include "view/SettingsFile.h"
#include "view/SettingsPaths.h"

#include <QDir>
#include <QFileInfo>

TextureChoice::TextureChoice(const std::function<void(int texture)> &changed)
    : m_changed(changed)
    , m_texture(SettingsFile::readTexture())
{
    // The folders see a file made or renamed into place; the files an edit in place.
    QDir().mkpath(SettingsPaths::userFolder());
    m_watcher.addPaths({QFileInfo(SettingsPaths::besideExecutable(QStringLiteral("Corvane.ini"))).absolutePath(),
                        SettingsPaths::userFolder()});
    watchFiles();
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TextureChoice::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TextureChoice::reread);
}

void TextureChoice::watchFiles()
{
    for (const QString &file : {SettingsPaths::besideExecutable(QStringLiteral("Corvane.ini")),
                                SettingsPaths::userIniPath()})
        if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
            m_watcher.addPath(file);
}

void TextureChoice::reread()
{
    // A file renamed over the old one is a new file to watch.
    watchFiles();
    const int texture = SettingsFile::readTexture();
    if (texture == m_texture)
        return;
    m_texture = texture;
    m_changed(texture);
}
