#pragma once

#include "platform/visibility/SessionLock.h"
#include "platform/displays/X11Blanking.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>

class IdleSource;

// Starts the saver, a process of its own, each time the session goes idle,
// unless the session is locked or the screen blanked; ends it when the
// session locks or the screen blanks while it runs, so nothing draws under
// a lock screen. The saver ends itself on input; the next idle stretch
// starts it again. Whatever it started ends with the watcher.
class IdleWatcher : public QObject
{
    Q_OBJECT

public:
    // source: started already. saver: the program and its arguments. x11: the session is X11's,
    // whose server may blank the screen.
    IdleWatcher(std::unique_ptr<IdleSource> source, const QStringList &saver, bool x11);
    ~IdleWatcher() override;

private:
    void idle();
    // The lock or the blanking changed: a saver that may no longer show ends.
    void visibilityChanged();
    bool mayShow() const;
    void stopSaver();

    std::unique_ptr<IdleSource> m_source;
    const QStringList m_saverCommand;
    QProcess m_saver;
    SessionLock m_lock;
    std::unique_ptr<X11Blanking> m_blanking;
};
