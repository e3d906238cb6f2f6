#pragma once

#include "app/HostWindow.h"

#include <QBasicTimer>
#include <QObject>

class QWindow;

// Keeps a window embedded in another program's window at that window's size,
// and ends the program once the window is gone.
class HostFollower : public QObject
{
    Q_OBJECT

public:
    HostFollower(QWindow *window, HostWindow::Handle host);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QWindow *m_window;
    HostWindow::Handle m_host;
    QBasicTimer m_timer;
};
