#pragma once

#include <QFileSystemWatcher>
#include <QObject>

#include <functional>

// The texture chosen in the settings dialog, followed while a program runs:
// whenever the settings file beside the program or the user's changes (the
// dialog writes a new file and renames it over the old one), the texture
// is read again, and a change is handed on.
class TextureChoice : public QObject
{
    Q_OBJECT

public:
    // changed: called with the texture each time it differs from the last.
    explicit TextureChoice(const std::function<void(int texture)> &changed);

private:
    void reread();
    void watchFiles();

    std::function<void(int)> m_changed;
    QFileSystemWatcher m_watcher;
    int m_texture;
};
