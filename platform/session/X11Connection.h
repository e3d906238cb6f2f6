#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <functional>

class QSocketNotifier;
typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

// The process's one Xlib connection for what is not the toolkit's own:
// another program's windows, the server's blanking, who covers our windows.
// Its event masks add to the toolkit's instead of replacing them. It reads
// the events as they come, looks atoms up once, and traps the errors of the
// requests that may fail, leaving every other error to the handler in place.
class X11Connection : public QObject
{
    Q_OBJECT

public:
    // Opened on first use and closed with the application object. Its
    // display is null where there is no X server.
    static X11Connection &get();

    ~X11Connection() override;

    Display *display() const { return m_display; }
    unsigned long rootWindow() const;
    unsigned long atom(const char *name);

    // Sends requests that may name a window gone by the time the server gets
    // to them, and waits for the server: true when it took them all. Their
    // errors go nowhere else; the handler before is back afterwards.
    bool trapped(const std::function<void(Display *display)> &requests);

    // Waits until the server has handled every request sent: after selecting
    // events, so that whatever another client changes from then on is told.
    // Events the wait brought along are read next.
    void sync();

    // Reads every event waiting, in the socket and in Xlib's queue: after a
    // request whose reply may have brought events along, for instance.
    void readEvents();

signals:
    // One event from the server, before the others of its batch.
    void eventRead(XEvent &event);
    // Xlib's queue is empty; requests made here may bring more events,
    // which are read next.
    void eventsRead();

private:
    explicit X11Connection(QObject *parent);
    // The waits read events into Xlib's queue, which the socket no longer shows.
    void readQueuedLater();

    Display *m_display = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QByteArray, unsigned long> m_atoms;
};
