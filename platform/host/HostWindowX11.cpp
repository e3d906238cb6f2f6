#include "platform/host/HostWindowX11.h"

#include "platform/session/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace {

// X ids travel as 32 bits: Xlib would drop higher bits and name another window.
bool fitsX(HostWindow::Handle handle)
{
    return handle != 0 && handle <= UINT32_MAX;
}

// Reads a window's attributes; a vanished or never-existing window is an
// answer here, so its X error must not reach the default handler, which exits.
// The toolkit syncs after creating a window, so the server knows it by the
// time we are handed its id.
bool readAttributes(HostWindow::Handle handle, XWindowAttributes &attributes)
{
    if (!fitsX(handle))
        return false;
    Status status = 0;
    const bool took = X11Connection::get().trapped([&](Display *display) {
        status = XGetWindowAttributes(display, Window(handle), &attributes);
    });
    return took && status != 0;
}

// Asks the window manager to add or remove the modal state of a mapped window.
void changeModalState(Display *display, Window window, bool add)
{
    X11Connection &connection = X11Connection::get();
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = connection.atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = long(connection.atom("_NET_WM_STATE_MODAL"));
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

} // namespace

bool HostWindow::setParent(Handle child, Handle host)
{
    if (!isWindow(child) || !isWindow(host))
        return false;
    // Synced before the toolkit maps the window through its own connection.
    return X11Connection::get().trapped(
        [&](Display *display) { XReparentWindow(display, Window(child), Window(host), 0, 0); });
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

bool HostWindow::beginModal(Handle window, Handle owner)
{
    if (!isWindow(window) || !isWindow(owner))
        return false;
    return X11Connection::get().trapped([&](Display *display) {
        XSetTransientForHint(display, Window(window), Window(owner));
        changeModalState(display, Window(window), true);
    });
}

void HostWindow::endModal(Handle window, Handle owner)
{
    if (!isWindow(window))
        return;
    const bool ownerLives = isWindow(owner);
    X11Connection::get().trapped([&](Display *display) {
        changeModalState(display, Window(window), false);
        XDeleteProperty(display, Window(window), XA_WM_TRANSIENT_FOR);
        if (ownerLives)
            XSetInputFocus(display, Window(owner), RevertToParent, CurrentTime);
    });
}

HostWindow::Handle HostWindow::rootWindow()
{
    return Handle(X11Connection::get().rootWindow());
}
