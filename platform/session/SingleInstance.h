#pragma once

#include <QLockFile>
#include <QString>

// One of a kind a session: a lock file in the user's runtime folder, named
// by what the program runs as and the display it shows on (the Wayland
// socket or the X display), held while the object lives. A process that
// ended without letting go leaves no hold: the lock names its process.
class SingleInstance
{
public:
    // display: the session's display as Platform names it.
    SingleInstance(const QString &kind, const QString &display);

    // False when another process holds it.
    bool acquire();
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};
