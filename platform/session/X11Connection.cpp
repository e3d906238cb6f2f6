/*
 * Keeps one Xlib connection and hands its events out as signals. readEvents is called by the
 * socket's notifier, or through the event loop when a wait for the server has left events in
 * Xlib's queue. Failing requests are caught by swapping Xlib's process-wide error handler for one
 * that sets a flag.
 */
#include "platform/session/X11Connection.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>

namespace {

X11Connection *theConnection = nullptr;
// Outside the class because Xlib passes its error handler no data of the caller's.
bool requestFailed = false;

int noteError(Display *, XErrorEvent *)
{
    requestFailed = true;
    return 0;
}

} // namespace

X11Connection &X11Connection::get()
{
    if (!theConnection)
        theConnection = new X11Connection(QCoreApplication::instance());
    return *theConnection;
}

X11Connection::X11Connection(QObject *parent)
    : QObject(parent)
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    // Without an application object there is no event loop to read for.
    if (parent) {
        m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Connection::readEvents);
    }
}

X11Connection::~X11Connection()
{
    // A later get() then opens a new connection instead of returning a dangling one.
    if (theConnection == this)
        theConnection = nullptr;
    delete m_notifier;
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long X11Connection::rootWindow() const
{
    return m_display ? DefaultRootWindow(m_display) : 0;
}

unsigned long X11Connection::atom(const char *name)
{
    const QByteArray key(name);
    const auto found = m_atoms.constFind(key);
    if (found != m_atoms.cend())
        return *found;
    const Atom atom = m_display ? XInternAtom(m_display, name, False) : None;
    // None is not kept, so a failed lookup is tried again.
    if (atom != None)
        m_atoms.insert(key, atom);
    return atom;
}

bool X11Connection::trapped(const std::function<void(Display *display)> &requests)
{
    if (!m_display)
        return false;
    // Anything sent before is the server's to answer under the handler before.
    XSync(m_display, False);
    // Calls may nest: an inner one clears the flag, so the outer one's failure so far is put back
    // afterwards.
    const bool outerFailed = requestFailed;
    requestFailed = false;
    const XErrorHandler previous = XSetErrorHandler(noteError);
    requests(m_display);
    // Errors arrive late; without this wait they would reach the previous handler and count as
    // success.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    const bool took = !requestFailed;
    requestFailed = outerFailed;
    readQueuedLater();
    return took;
}

void X11Connection::sync()
{
    if (!m_display)
        return;
    XSync(m_display, False);
    readQueuedLater();
}

void X11Connection::readQueuedLater()
{
    // QueuedAlready counts without touching the socket. The call is queued so that no receiver
    // runs inside the caller's own request.
    if (m_notifier && XEventsQueued(m_display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(this, &X11Connection::readEvents, Qt::QueuedConnection);
}

// Replies read events into Xlib's queue, where the socket no longer shows
// them: the queue is read until it stays empty.
void X11Connection::readEvents()
{
    if (!m_display)
        return;
    while (XPending(m_display)) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            emit eventRead(event);
        }
        emit eventsRead();
    }
}
