#include "platform/visibility/X11Coverage.h"

#include "platform/session/X11Connection.h"

#include <QScreen>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

QList<unsigned long> windowList(Display *display, Window window, Atom property)
{
    QList<unsigned long> list;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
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

X11Coverage::X11Coverage(QObject *parent)
    : QObject(parent)
{
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();
    if (!display)
        return;
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    connect(&connection, &X11Connection::eventRead, this, &X11Coverage::eventRead);
    connect(&connection, &X11Connection::eventsRead, this, &X11Coverage::eventsRead);
    readClients();
    readFullScreens();
    connection.readEvents();
}

void X11Coverage::watch(const QList<QWindow *> &windows)
{
    Display *display = X11Connection::get().display();
    if (!display)
        return;
    QHash<unsigned long, Watched> watched;
    for (QWindow *window : windows) {
        const unsigned long id = window->winId();
        Watched state = m_windows.value(id);
        if (!m_windows.contains(id))
            XSelectInput(display, id, VisibilityChangeMask | StructureNotifyMask);
        // Our windows lie where their screens are; a parent's offsets
        // would not tell it.
        state.place = window->screen() ? window->screen()->geometry() : window->geometry();
        watched.insert(id, state);
    }
    m_windows = watched;
    // Synced, not only flushed: the server might otherwise handle another
    // client's change before our selection, and tell us nothing of it.
    X11Connection::get().sync();
    emit changed();
}

bool X11Coverage::isCovered(QWindow *window) const
{
    // Asking a window with no native window yet for its id would make one
    // too soon: before the hack's host can adopt it. Unmade, it is not watched.
    if (!window->handle())
        return false;
    const auto found = m_windows.constFind(window->winId());
    if (found == m_windows.cend())
        return false;
    if (found->obscured)
        return true;
    for (const QRect &fullScreen : m_fullScreens)
        if (fullScreen.contains(found->place))
            return true;
    return false;
}

void X11Coverage::eventRead(XEvent &event)
{
    X11Connection &connection = X11Connection::get();
    const auto own = m_windows.find(event.xany.window);
    switch (event.type) {
    case VisibilityNotify:
        if (own != m_windows.end()) {
            own->obscured = event.xvisibility.state == VisibilityFullyObscured;
            m_visibilityChanged = true;
        }
        break;
    case PropertyNotify:
        if (event.xproperty.atom == connection.atom("_NET_CLIENT_LIST"))
            m_clientsChanged = true;
        else if (event.xproperty.atom == connection.atom("_NET_WM_STATE"))
            m_fullScreensChanged = true;
        break;
    case ConfigureNotify:
    case MapNotify:
    case UnmapNotify:
    case DestroyNotify:
        m_fullScreensChanged = m_fullScreensChanged || own == m_windows.end();
        break;
    default:
        break;
    }
}

// Once a batch: the requests here may bring the next batch along.
void X11Coverage::eventsRead()
{
    const bool clients = m_clientsChanged;
    const bool fullScreens = m_fullScreensChanged;
    const bool visibility = m_visibilityChanged;
    m_clientsChanged = m_fullScreensChanged = m_visibilityChanged = false;
    if (clients)
        readClients();
    if (clients || fullScreens)
        readFullScreens();
    if (clients || fullScreens || visibility)
        emit changed();
}

// Every client of the window manager, each watched for its state and place.
// A client may be gone by the time the server reads its request: its error
// is an answer, trapped here.
void X11Coverage::readClients()
{
    X11Connection &connection = X11Connection::get();
    const Atom clientList = connection.atom("_NET_CLIENT_LIST");
    connection.trapped([&](Display *display) {
        m_clients = windowList(display, DefaultRootWindow(display), clientList);
        for (unsigned long client : qAsConst(m_clients))
            if (!m_windows.contains(client))
                XSelectInput(display, client, PropertyChangeMask | StructureNotifyMask);
    });
}

void X11Coverage::readFullScreens()
{
    X11Connection &connection = X11Connection::get();
    const Atom state = connection.atom("_NET_WM_STATE");
    const Atom fullScreen = connection.atom("_NET_WM_STATE_FULLSCREEN");
    const Atom hidden = connection.atom("_NET_WM_STATE_HIDDEN");
    m_fullScreens.clear();
    connection.trapped([&](Display *display) {
        for (unsigned long client : qAsConst(m_clients)) {
            if (m_windows.contains(client))
                continue;
            const QList<unsigned long> states = windowList(display, client, state);
            if (!states.contains(fullScreen) || states.contains(hidden))
                continue;
            const QRect place = placeOf(client);
            if (!place.isEmpty())
                m_fullScreens.append(place);
        }
    });
}

// Where a shown window lies on the root window; empty when it is not shown.
QRect X11Coverage::placeOf(unsigned long window) const
{
    Display *display = X11Connection::get().display();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return QRect();
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}
