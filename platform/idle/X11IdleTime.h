#pragma once

#include "platform/idle/IdleSource.h"

#include <QElapsedTimer>
#include <QTimer>

// The X server's idle time (the MIT-SCREEN-SAVER extension), on the
// process's X11Connection. The server sends nothing as idle time grows, so
// it is asked when the delay would be reached, and every few seconds while
// it waits for activity or for a suspension to end. A client that suspends the server's
// screen saver (XScreenSaverSuspend, as players do) holds a resource of the
// server's that the X-Resource extension counts: while one does, no idle is
// reported; its end resets the server's idle time, and the delay starts again.
class X11IdleTime : public IdleSource
{
    Q_OBJECT

public:
    explicit X11IdleTime(int milliseconds, QObject *parent = nullptr);

    // False without an X display or without the extension.
    bool start() override;

private:
    void check();
    bool suspended();

    const int m_milliseconds;
    QTimer m_timer;
    bool m_reported = false; // this idle stretch was reported
    unsigned long m_lastIdle = 0;
    QElapsedTimer m_sinceLast;
};
