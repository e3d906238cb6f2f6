#include "platform/displays/X11Blanking.h"

#include "platform/session/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace {

// DPMS (1.1, all that Xlib offers here) sends no event when the monitors
// wake, so its level is asked twice a second: a display coming back is
// drawn on within a second, for one round trip each time.
constexpr int pollMilliseconds = 500;

} // namespace

X11Blanking::X11Blanking(QObject *parent)
    : QObject(parent)
{
    connect(&m_blanked, &Answer::changed, this, &X11Blanking::changed);
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        m_eventBase = eventBase;
        XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
        // Selected before the state is read, and the selection through
        // first: a change after the read comes as an event, none is lost.
        XSync(display, False);
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        if (info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
            m_saverOn = info->state == ScreenSaverOn;
        XFree(info);
        connect(&connection, &X11Connection::eventRead, this, &X11Blanking::eventRead);
    }
    m_monitorsOff = monitorsOff();
    update();
    m_poll.setInterval(pollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        m_monitorsOff = monitorsOff();
        update();
        // The request's reply may have brought events into Xlib's queue.
        X11Connection::get().readEvents();
    });
    m_poll.start();
    connection.readEvents();
}

void X11Blanking::eventRead(XEvent &event)
{
    if (event.type != m_eventBase + ScreenSaverNotify)
        return;
    m_saverOn = reinterpret_cast<XScreenSaverNotifyEvent &>(event).state == ScreenSaverOn;
    update();
}

bool X11Blanking::monitorsOff() const
{
    Display *display = X11Connection::get().display();
    int eventBase = 0;
    int errorBase = 0;
    if (!display || !DPMSQueryExtension(display, &eventBase, &errorBase))
        return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    return DPMSInfo(display, &level, &enabled) && enabled && level != DPMSModeOn;
}

void X11Blanking::update()
{
    m_blanked.set(m_saverOn || m_monitorsOff);
}
