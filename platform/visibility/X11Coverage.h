#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>

class QWindow;
typedef union _XEvent XEvent;

// Which of our windows on X11 nobody can see: fully obscured by other
// windows or unmapped (the server's visibility events), or under a client
// that the window manager shows full screen over the window's whole place
// (_NET_WM_STATE_FULLSCREEN of a mapped client in _NET_CLIENT_LIST), which
// is what tells where a compositing manager keeps every window "unobscured".
// It listens on the process's X11Connection, so its event masks add to the
// toolkit's instead of replacing them.
class X11Coverage : public QObject
{
    Q_OBJECT

public:
    explicit X11Coverage(QObject *parent = nullptr);

    // Follows these windows (their native windows must exist), in place of any before.
    void watch(const QList<QWindow *> &windows);
    bool isCovered(QWindow *window) const;

signals:
    // The answer of isCovered may have changed.
    void changed();

private:
    struct Watched
    {
        bool obscured = false;
        QRect place; // on the root window
    };

    void eventRead(XEvent &event);
    void eventsRead();
    void readClients();
    void readFullScreens();
    QRect placeOf(unsigned long window) const;

    QHash<unsigned long, Watched> m_windows;
    QList<unsigned long> m_clients;
    QList<QRect> m_fullScreens; // places of full-screen clients now shown
    // What the events of the batch read so far call for.
    bool m_clientsChanged = false;
    bool m_fullScreensChanged = false;
    bool m_visibilityChanged = false;
};
