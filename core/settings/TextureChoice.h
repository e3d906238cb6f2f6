#pragma once

#include <QFileSystemWatcher>
#include <QObject>

// The texture chosen in the settings dialog, followed while a program runs:
// whenever the settings file beside the program or the user's changes (the
// dialog writes a new file and renames it over the old one), the texture
// is read again.
class TextureChoice : public QObject
{
    Q_OBJECT

public:
    TextureChoice();

signals:
    // Each time the texture read differs from the last.
    void textureChanged(int texture);

private:
    void reread();
    void watchFiles();
    void setTexture(int texture);

    QFileSystemWatcher m_watcher;
    int m_texture;
};
