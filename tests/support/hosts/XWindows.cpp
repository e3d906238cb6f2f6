/*
 * Drives one X connection through plain Xlib calls, making windows and looking at those of other
 * programs. Methods that change something end in XSync, so the server has handled the request
 * before they return. Queries report a window that has vanished as an empty result, which works
 * because the constructor installs an error handler that lets failed requests pass. Nothing but
 * the destructor tests the connection, so isOpen() has to be true before any other call.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

namespace {

// Windows come and go while we look at them; a failed request is an answer.
int ignoreError(Display *, XErrorEvent *)
{
    // Xlib's default handler would end the whole process here; the returned value itself is
    // ignored.
    return 0;
}

} // namespace

XWindows::XWindows(const QString &display)
    : m_display(XOpenDisplay(display.toLatin1().constData()))
{
    // The handler belongs to the process, not to this display, so it also covers every other Xlib
    // connection and stays after this object is gone.
    XSetErrorHandler(ignoreError);
}

XWindows::~XWindows()
{
    if (m_display)
        XCloseDisplay(m_display);
}

XWindowId XWindows::root(int screen) const
{
    return RootWindow(m_display, screen < 0 ? DefaultScreen(m_display) : screen);
}

XWindowId XWindows::create(const QRect &geometry, XWindowId parent)
{
    const int screen = DefaultScreen(m_display);
    const Window window = XCreateSimpleWindow(m_display, parent ? parent : root(), geometry.x(), geometry.y(),
                                              geometry.width(), geometry.height(), 0,
                                              BlackPixel(m_display, screen), 0x336699);
    // Under a window manager mapping is only a request that it carries out itself, so the window
    // may not be viewable yet when this returns; isShown() tells.
    XMapWindow(m_display, window);
    XSync(m_display, False);
    return window;
}

XWindowId XWindows::createUnmanaged(const QRect &geometry)
{
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = 0x336699;
    // The mask names the two attributes filled in above; the server settles the others, so the
    // rest of the structure may stay uninitialised.
    const Window window = XCreateWindow(m_display, root(), geometry.x(), geometry.y(), geometry.width(),
                                        geometry.height(), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(m_display, window);
    XSync(m_display, False);
    return window;
}

void XWindows::setFullScreen(XWindowId window, bool fullScreen)
{
    // Zeroed so that the unused data fields are 0; l[2] would otherwise name a second state to
    // change.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullScreen ? 1 : 0; // add or remove
    event.xclient.data.l[1] = long(XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1; // from a normal application
    // The message goes to the root window with these masks because that is where a window manager
    // listens. The XSync after it proves only that the server passed it on, so a caller has to
    // wait for the size to change.
    XSendEvent(m_display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
}

void XWindows::resize(XWindowId window, const QSize &size)
{
    XResizeWindow(m_display, window, size.width(), size.height());
    XSync(m_display, False);
}

void XWindows::destroy(XWindowId window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
}

std::vector<XWindowId> XWindows::children(XWindowId window) const
{
    Window rootWindow = 0;
    Window parent = 0;
    Window *list = nullptr;
    unsigned int count = 0;
    std::vector<XWindowId> result;
    // The list runs from the bottom of the stack to the top, so shownChild() finds the lowest
    // viewable child. A failed query leaves the result empty.
    if (XQueryTree(m_display, window, &rootWindow, &parent, &list, &count)) {
        result.assign(list, list + count);
        XFree(list);
    }
    return result;
}

XWindowId XWindows::shownChild(XWindowId parent) const
{
    for (XWindowId child : children(parent))
        if (isShown(child))
            return child;
    return 0;
}

bool XWindows::isShown(XWindowId window) const
{
    XWindowAttributes attributes;
    // Viewable also needs every ancestor mapped: a mapped child of an unmapped parent does not
    // count. The attributes are read only after the call succeeded, as they are unset otherwise.
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

QRect XWindows::geometry(XWindowId window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return QRect();
    return QRect(attributes.x, attributes.y, attributes.width, attributes.height);
}

QImage XWindows::grab(XWindowId window) const
{
    const QRect rect = geometry(window);
    if (rect.isEmpty())
        return QImage();
    // This fails for a window that is not viewable or reaches beyond the screen, and the null
    // image then becomes a null picture.
    XImage *image = XGetImage(m_display, window, 0, 0, rect.width(), rect.height(), AllPlanes, ZPixmap);
    if (!image)
        return QImage();
    QImage result(rect.size(), QImage::Format_RGB32);
    // Takes pixels as 8 bits each of red, green and blue from the top down, and sets the unused
    // top byte to opaque.
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            result.setPixel(x, y, 0xff000000u | (XGetPixel(image, x, y) & 0xffffffu));
    XDestroyImage(image);
    return result;
}

qint64 XWindows::ownerPid(XWindowId window) const
{
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(m_display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &remaining, &data)
        == Success) {
        // Xlib hands over 32-bit items as longs, 8 bytes each on 64-bit systems, hence the cast. A
        // missing property or one of another type gives no items and leaves pid at 0.
        if (data && items == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

int colourCount(const QImage &image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}
