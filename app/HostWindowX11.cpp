#include "app/HostWindowX11.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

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

} // namespace

bool HostWindow::setParent(Handle child, Handle host)
{
    XWindowAttributes attributes;
    if (!readAttributes(child, attributes) || !readAttributes(host, attributes))
        return false;
    Display *connection = display();
    // Either window may still go before the server gets to the request.
    failed = false;
    const XErrorHandler previous = XSetErrorHandler(noteError);
    XReparentWindow(connection, Window(child), Window(host), 0, 0);
    // Done before the toolkit maps the window through its own connection.
    XSync(connection, False);
    XSetErrorHandler(previous);
    return !failed;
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

HostWindow::Handle HostWindow::rootWindow()
{
    Display *connection = display();
    return connection ? Handle(DefaultRootWindow(connection)) : 0;
}

void HostWindow::sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
