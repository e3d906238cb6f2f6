#pragma once

#include <QObject>

// Where the watcher learns that the session has gone idle. A source reports
// each idle stretch once, when it has lasted the delay it was made with, and
// reports none while something holds idle off (a player's inhibit, the X
// server's screen saver suspended).
class IdleSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins watching; false when the platform turned out to offer nothing.
    virtual bool start() = 0;

signals:
    void idle();
};
