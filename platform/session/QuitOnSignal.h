#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop with status 0 on SIGTERM or SIGINT. The handler only
// writes a byte to a non-blocking socket pair, leaving errno as it found it;
// the loop sees the byte and quits. Once the object is gone the two signals
// are ignored.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    static void handle(int signal);
    void quit();

    QSocketNotifier *m_notifier = nullptr;
};
