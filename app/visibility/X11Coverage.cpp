/*
 * Tells whether one of the program's own windows is hidden from view, from two sources: the X
 * server's visibility events for that window, and the places of other programs' full-screen
 * windows. watch records the own windows, readClients the window manager's clients, and
 * readFullScreens picks the full-screen ones out of those. readEvents keeps all this current from
 * the socket and calls back after relevant events. isCovered asks the server nothing and answers
 * from the stored state.
 */
#include "app/visibility/X11Coverage.h"

#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A client window may vanish between the list and the question: its error
// is an answer, not a reason for Xlib's default handler to end the program.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// Serves for window lists and atom lists alike, as it accepts any property type. A missing
// property or a failed request gives an empty list.
QList<unsigned long> windowList(Display *display, Window window, Atom property)
{
    QList<unsigned long> list;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so at most 4096 entries are read. Xlib hands format 32 data
    // over as an array of longs, even where a long has 64 bits, hence the cast below.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data)
            == Success
        && data && format == 32) {
        const unsigned long *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            list.append(items[i]);
    }
    if (data)
        XFree(data);
    return list;
}

} // namespace

X11Coverage::X11Coverage(const std::function<void()> &changed)
    : m_changed(changed)
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    // Set before the first question about another program's window; the handler holds for the
    // whole process, not for this connection alone.
    XSetErrorHandler(ignoreError);
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Coverage::readEvents);
    // The order matters: readFullScreens walks the clients that readClients has just stored. The
    // last call drains events that came in with the replies, which the notifier would not
    // announce.
    readClients();
    readFullScreens();
    readEvents();
}

X11Coverage::~X11Coverage()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void X11Coverage::watch(const QList<QWindow *> &windows)
{
    if (!m_display)
        return;
    QHash<unsigned long, Watched> watched;
    for (QWindow *window : windows) {
        const unsigned long id = window->winId();
        // A window already watched keeps its obscured flag: the server reports visibility only
        // when it changes, so a lost flag would not come back by itself. Windows missing from the
        // new list are forgotten.
        Watched state = m_windows.value(id);
        if (!m_windows.contains(id))
            XSelectInput(m_display, id, VisibilityChangeMask | StructureNotifyMask);
        // Our windows lie where their screens are; a parent's offsets
        // would not tell it.
        state.place = window->screen() ? window->screen()->geometry() : window->geometry();
        watched.insert(id, state);
    }
    m_windows = watched;
    // No reply is awaited here, so without the flush the event selections could linger in Xlib's
    // output buffer.
    XFlush(m_display);
    m_changed();
}

bool X11Coverage::isCovered(QWindow *window) const
{
    const auto found = m_windows.constFind(window->winId());
    if (found == m_windows.cend())
        return false;
    if (found->obscured)
        return true;
    // Needed beside the flag because under a compositing manager the server may report a covered
    // window as visible. One full-screen window must contain the whole place: at (0, 0) with 1920
    // by 1080 it covers a screen of that place and size, but not one that starts at x 1920.
    for (const QRect &fullScreen : m_fullScreens)
        if (fullScreen.contains(found->place))
            return true;
    return false;
}

// The requests that follow events read whatever events come with their
// replies into Xlib's queue, where the socket no longer shows them: the
// queue is read until it stays empty.
void X11Coverage::readEvents()
{
    static const Atom clientList = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
    static const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
    while (XPending(m_display)) {
        bool clients = false;
        bool fullScreens = false;
        bool visibility = false;
        // The inner loop only notes what changed, so a burst of ten property changes costs one
        // rereading, not ten.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const auto own = m_windows.find(event.xany.window);
            switch (event.type) {
            case VisibilityNotify:
                if (own != m_windows.end()) {
                    own->obscured = event.xvisibility.state == VisibilityFullyObscured;
                    visibility = true;
                }
                break;
            case PropertyNotify:
                if (event.xproperty.atom == clientList)
                    clients = true;
                else if (event.xproperty.atom == state)
                    fullScreens = true;
                break;
            case ConfigureNotify:
            case MapNotify:
            case UnmapNotify:
            case DestroyNotify:
                // Another program's window that moves, appears or goes may alter the full-screen
                // places; the own windows are not among them. An earlier true is kept.
                fullScreens = fullScreens || own == m_windows.end();
                break;
            default:
                break;
            }
        }
        if (clients)
            readClients();
        // A new client list also means new full-screen places, since they are derived from it.
        if (clients || fullScreens)
            readFullScreens();
        if (clients || fullScreens || visibility)
            m_changed();
    }
}

// Every client of the window manager, each watched for its state and place.
void X11Coverage::readClients()
{
    const Atom clientList = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
    m_clients = windowList(m_display, DefaultRootWindow(m_display), clientList);
    for (unsigned long client : qAsConst(m_clients))
        if (!m_windows.contains(client))
            XSelectInput(m_display, client, PropertyChangeMask | StructureNotifyMask);
}

void X11Coverage::readFullScreens()
{
    const Atom state = XInternAtom(m_display, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
    m_fullScreens.clear();
    for (unsigned long client : qAsConst(m_clients)) {
        // An own window that is full-screen would otherwise count as covering itself.
        if (m_windows.contains(client))
            continue;
        const QList<unsigned long> states = windowList(m_display, client, state);
        // A minimized window can keep its full-screen state, so the hidden state rules it out.
        if (!states.contains(fullScreen) || states.contains(hidden))
            continue;
        const QRect place = placeOf(client);
        if (!place.isEmpty())
            m_fullScreens.append(place);
    }
}

// Where a shown window lies on the root window; empty when it is not shown.
QRect X11Coverage::placeOf(unsigned long window) const
{
    XWindowAttributes attributes;
    // Viewable means that its ancestors are mapped too, not only the window itself.
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return QRect();
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, often a window manager's frame.
    // Translating the window's own corner gives root coordinates: at (0, 0) inside a frame at
    // (1920, 0) it yields (1920, 0).
    if (!XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}
