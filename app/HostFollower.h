#pragma once

#include "app/HostWindow.h"

#include <QBasicTimer>
#include <QObject>

class QWidget;

// Keeps a widget embedded in another program's window at that window's size,
// and ends the program once the window is gone.
class HostFollower : public QObject
{
    Q_OBJECT

public:
    HostFollower(QWidget *widget, HostWindow::Handle host);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QWidget *m_widget;
    HostWindow::Handle m_host;
    QBasicTimer m_timer;
};
