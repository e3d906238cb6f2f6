#include "app/HostWindowX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>

namespace {

// A connection of our own, opened on first use: the toolkit's is not public.
// The toolkit syncs after creating a window, so the server knows it by the time
// we are handed its id.
Display *display()
{
    static const std::unique_ptr<Display, int (*)(Display *)> connection(
        XOpenDisplay(nullptr), XCloseDisplay);
    return connection.get();
}

bool failed = false;

int noteError(Display *, XErrorEvent *)
{
    failed = true;
    return 0;
}

// X ids travel as 32 bits: Xlib would drop higher bits and name another window.
bool fitsX(HostWindow::Handle handle)
{
    return handle != 0 && handle <= UINT32_MAX;
}

// Reads a window's attributes; a vanished or never-existing window is an
// answer here, so its X error must not reach the default handler, which exits.
bool readAttributes(HostWindow::Handle handle, XWindowAttributes &attributes)
{
    Display *connection = display();
    if (!connection || !fitsX(handle))
        return false;
    const XErrorHandler previous = XSetErrorHandler(noteError);
    const Status status = XGetWindowAttributes(connection, Window(handle), &attributes);
    XSetErrorHandler(previous);
    return status != 0;
}

// Sends requests that may name a window gone by the time the server gets to
// them; true when the server took them all.
template <typename Requests>
bool sendTrapped(Requests requests)
{
    Display *connection = display();
    failed = false;
    const XErrorHandler previous = XSetErrorHandler(noteError);
    requests(connection);
    XSync(connection, False);
    XSetErrorHandler(previous);
    return !failed;
}

} // namespace

bool HostWindow::setParent(Handle child, Handle host)
{
    if (!isWindow(child) || !isWindow(host))
        return false;
    // Synced before the toolkit maps the window through its own connection.
    return sendTrapped([&](Display *connection) {
        XReparentWindow(connection, Window(child), Window(host), 0, 0);
    });
}

bool HostWindow::clientSize(Handle host, int &width, int &height)
{
    XWindowAttributes attributes;
    if (!readAttributes(host, attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool HostWindow::isWindow(Handle handle)
{
    XWindowAttributes attributes;
    return readAttributes(handle, attributes);
}

namespace {

// Asks the window manager to add or remove the modal state of a mapped window.
void changeModalState(Display *connection, Window window, bool add)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = long(XInternAtom(connection, "_NET_WM_STATE_MODAL", False));
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(connection, DefaultRootWindow(connection), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

bool HostWindow::beginModal(Handle window, Handle owner)
{
    if (!isWindow(window) || !isWindow(owner))
        return false;
    return sendTrapped([&](Display *connection) {
        XSetTransientForHint(connection, Window(window), Window(owner));
        changeModalState(connection, Window(window), true);
    });
}

void HostWindow::endModal(Handle window, Handle owner)
{
    if (!isWindow(window))
        return;
    const bool ownerLives = isWindow(owner);
    sendTrapped([&](Display *connection) {
        changeModalState(connection, Window(window), false);
        XDeleteProperty(connection, Window(window), XA_WM_TRANSIENT_FOR);
        if (ownerLives)
            XSetInputFocus(connection, Window(owner), RevertToParent, CurrentTime);
    });
}

HostWindow::Handle HostWindow::rootWindow()
{
    Display *connection = display();
    return connection ? Handle(DefaultRootWindow(connection)) : 0;
}
