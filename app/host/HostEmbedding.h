#pragma once

#include "platform/host/HostWindow.h"

#include <QBasicTimer>
#include <QObject>

class RiverWindow;

// A river window inside another program's window, its host: a frameless
// child of the host that fills its client area, and the end of the program
// once the host is gone. One watch on the host does both: the preview takes
// the host's size once, the hack follows it.
class HostEmbedding : public QObject
{
    Q_OBJECT

public:
    enum class Size { TakenOnce, Followed };

    HostEmbedding(RiverWindow *window, HostWindow::Handle host, Size size,
                  Qt::WindowFlags flags = Qt::FramelessWindowHint);

    // Makes the window a child of the host, at the host's size. False when
    // the host refuses it or is not there.
    bool embed();
    // Shows the embedded window and watches the host from then on.
    void show();
    // Embeds and shows the window as soon as the host exists, without
    // blocking: a settings page may start us just before it makes its window.
    // A host that never comes ends the program, with nothing shown.
    void showWhenHostExists();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void waitForHost();
    void watchHost();

    RiverWindow *m_window;
    HostWindow::Handle m_host;
    Size m_size;
    QBasicTimer m_waitTimer;
    QBasicTimer m_watchTimer;
    int m_waits = 0;
};
