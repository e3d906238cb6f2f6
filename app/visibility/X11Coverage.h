#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

class QSocketNotifier;
class QWindow;
typedef struct _XDisplay Display;

// Which of our windows on X11 nobody can see: fully obscured by other
// windows or unmapped (the server's visibility events), or under a client
// that the window manager shows full screen over the window's whole place
// (_NET_WM_STATE_FULLSCREEN of a mapped client in _NET_CLIENT_LIST), which
// is what tells where a compositing manager keeps every window "unobscured".
// It listens on a connection of its own, so its event masks add to the
// toolkit's instead of replacing them.
class X11Coverage : public QObject
{
    Q_OBJECT

public:
    // changed: called whenever the answer of isCovered may have changed.
    explicit X11Coverage(const std::function<void()> &changed);
    ~X11Coverage() override;

    // Follows these windows (their native windows must exist), in place of any before.
    void watch(const QList<QWindow *> &windows);
    bool isCovered(QWindow *window) const;

private:
    struct Watched
    {
        bool obscured = false;
        QRect place; // on the root window
    };

    void readEvents();
    void readClients();
    void readFullScreens();
    QRect placeOf(unsigned long window) const;

    std::function<void()> m_changed;
    Display *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QHash<unsigned long, Watched> m_windows;
    QList<unsigned long> m_clients;
    QList<QRect> m_fullScreens; // places of full-screen clients now shown
};
