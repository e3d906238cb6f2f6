#include "platform/idle/X11IdleTime.h"

#include "platform/session/X11Connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>

namespace {

// How often it asks while it waits for activity or for a suspension's end.
constexpr int pollMilliseconds = 2000;
// Replies and timers are late by a little: less than this is no activity.
constexpr long slackMilliseconds = 500;
// The server's name for what XScreenSaverSuspend holds on the client's behalf.
const char suspensionType[] = "SaverSuspend";

} // namespace

X11IdleTime::X11IdleTime(int milliseconds, QObject *parent)
    : IdleSource(parent)
    , m_milliseconds(milliseconds)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &X11IdleTime::check);
}

bool X11IdleTime::start()
{
    Display *display = X11Connection::get().display();
    int eventBase = 0;
    int errorBase = 0;
    if (!display || !XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return false;
    // From the event loop, once whoever started it listens.
    m_timer.start(0);
    return true;
}

void X11IdleTime::check()
{
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    const bool answered = info && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    const unsigned long idleFor = answered ? info->idle : 0;
    XFree(info);

    // Without activity the idle time grew by the time between two answers.
    const long expected = long(m_lastIdle) + (m_sinceLast.isValid() ? long(m_sinceLast.elapsed()) : 0);
    if (m_reported && long(idleFor) + slackMilliseconds < expected)
        m_reported = false;
    m_lastIdle = idleFor;
    m_sinceLast.start();

    const auto delay = static_cast<unsigned long>(m_milliseconds);
    if (!m_reported && idleFor >= delay && answered && !suspended()) {
        m_reported = true;
        emit idle();
    }
    // Waiting for the delay: asked again when it would be reached.
    const bool waiting = !m_reported && idleFor < delay;
    m_timer.start(waiting ? std::max(100, int(delay - idleFor)) : pollMilliseconds);
    // The replies may have brought events into Xlib's queue, for the
    // connection's other readers.
    connection.readEvents();
}

bool X11IdleTime::suspended()
{
    X11Connection &connection = X11Connection::get();
    Display *display = connection.display();
    int eventBase = 0;
    int errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase))
        return false;
    // The server names its resource types by atoms it makes only when asked.
    const Atom type = connection.atom(suspensionType);
    int count = 0;
    XResClient *clients = nullptr;
    if (!XResQueryClients(display, &count, &clients))
        return false;
    bool held = false;
    // A client may end between the list and the question about it.
    connection.trapped([&](Display *server) {
        for (int i = 0; i < count && !held; ++i) {
            int types = 0;
            XResType *resources = nullptr;
            if (!XResQueryClientResources(server, clients[i].resource_base, &types, &resources))
                continue;
            for (int t = 0; t < types; ++t)
                held = held || (resources[t].resource_type == type && resources[t].count > 0);
            XFree(resources);
        }
    });
    XFree(clients);
    return held;
}
