#pragma once

#include "platform/idle/IdleSource.h"

#include <QDBusServiceWatcher>

// GNOME's idle monitor on the session bus (mutter's, on Wayland and on X11).
// One idle watch, which mutter fires to this connection each time the
// session has been idle for the delay, again after every activity, and not
// while the session manager reports idle inhibited. Nothing is asked while
// waiting; a restarted compositor gets the watch again.
class MutterIdleMonitor : public IdleSource
{
    Q_OBJECT

public:
    explicit MutterIdleMonitor(int milliseconds, QObject *parent = nullptr);

    // Whether the session bus has the monitor.
    static bool isOffered();
    bool start() override;

private slots:
    void watchFired(uint id);

private:
    bool addWatch();

    const int m_milliseconds;
    uint m_watch = 0;
    QDBusServiceWatcher m_service;
};
