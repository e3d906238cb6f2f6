/*
 * Merges two sources into one answer: screen saver events read from the X connection, and the DPMS
 * state asked by a timer. Both go through update, which keeps the two flags and calls back only
 * when their combination flips. Without a display the constructor stops early, so neither timer
 * nor notifier runs and the answer stays false.
 */
#include "app/visibility/X11Blanking.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace {

constexpr int pollMilliseconds = 2000;

} // namespace

X11Blanking::X11Blanking(const std::function<void()> &changed)
    : m_changed(changed)
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(m_display, &m_eventBase, &errorBase)) {
        XScreenSaverSelectInput(m_display, DefaultRootWindow(m_display), ScreenSaverNotifyMask);
        XScreenSaverInfo *info = XScreenSaverAllocInfo();
        // Events tell only of later changes, so the state at the start has to be asked for.
        if (info && XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
            m_saverOn = info->state == ScreenSaverOn;
        XFree(info);
        m_notifier = new QSocketNotifier(ConnectionNumber(m_display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Blanking::readEvents);
    }
    m_monitorsOff = monitorsOff();
    m_poll.setInterval(pollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        update(m_saverOn, monitorsOff());
        readEvents();
    });
    m_poll.start();
    // Takes in what the replies above queued; the callback may therefore run before the
    // constructor returns.
    readEvents();
}

X11Blanking::~X11Blanking()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// A request's reply may bring events into Xlib's queue, where the socket no
// longer shows them: the queue is read after each request too.
void X11Blanking::readEvents()
{
    // Starts from the known state, so a queue without saver events changes nothing; of several,
    // the last one counts.
    bool saverOn = m_saverOn;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_eventBase + ScreenSaverNotify)
            saverOn = reinterpret_cast<XScreenSaverNotifyEvent &>(event).state == ScreenSaverOn;
    }
    update(saverOn, m_monitorsOff);
}

bool X11Blanking::monitorsOff() const
{
    int eventBase = 0;
    int errorBase = 0;
    if (!DPMSQueryExtension(m_display, &eventBase, &errorBase))
        return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // Standby and suspend count as off too, but only while DPMS is enabled.
    return DPMSInfo(m_display, &level, &enabled) && enabled && level != DPMSModeOn;
}

void X11Blanking::update(bool saverOn, bool monitorsOff)
{
    // If the saver is on and the monitors then go off, the answer stays true and nothing is
    // called.
    const bool was = isBlanked();
    m_saverOn = saverOn;
    m_monitorsOff = monitorsOff;
    if (isBlanked() != was)
        m_changed();
}
