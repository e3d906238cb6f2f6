/*
 * Reports idleness from the compositor's ext-idle-notify protocol, on a Wayland connection of its
 * own. start() connects, collects the notifier and the seat through announced(), and asks for a
 * notification after the given delay. From then on a socket notifier wakes dispatch() whenever the
 * compositor has sent something, and the idled event is passed on as idle(). An object whose
 * start() failed halfway is cleaned up by the destructor, which checks each pointer.
 */
#include "platform/idle/WaylandIdleNotify.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <cstring>

namespace {

const wl_registry_listener registryListener = {&WaylandIdleNotify::announced, &WaylandIdleNotify::withdrawn};
const ext_idle_notification_v1_listener notificationListener = {&WaylandIdleNotify::idled,
                                                                &WaylandIdleNotify::resumed};

} // namespace

WaylandIdleNotify::WaylandIdleNotify(int milliseconds, QObject *parent)
    : IdleSource(parent)
    , m_milliseconds(milliseconds)
{
}

WaylandIdleNotify::~WaylandIdleNotify()
{
    // The notifier goes before the disconnect closes its descriptor, and the protocol objects go
    // before the connection they belong to.
    delete m_socket;
    if (m_notification)
        ext_idle_notification_v1_destroy(m_notification);
    if (m_notifier)
        ext_idle_notifier_v1_destroy(m_notifier);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

bool WaylandIdleNotify::start()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return false;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The round trip waits until the compositor has handled the registry request, so its
    // announcements have run by the time the two pointers are tested.
    if (wl_display_roundtrip(m_display) < 0 || !m_notifier || !m_seat)
        return false;
    m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, uint32_t(m_milliseconds), m_seat);
    ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
    // Sends the buffered request now; otherwise it could sit here while the socket waits for an
    // answer.
    wl_display_flush(m_display);
    m_socket = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, &WaylandIdleNotify::dispatch);
    return true;
}

// Called when the socket is readable, since wl_display_dispatch() would otherwise block the event
// loop waiting for events. After an error the notifier is switched off, because a closed socket
// stays readable and would wake it endlessly.
void WaylandIdleNotify::dispatch()
{
    // A compositor that went away leaves nothing to watch.
    if (wl_display_dispatch(m_display) < 0)
        m_socket->setEnabled(false);
    wl_display_flush(m_display);
}

void WaylandIdleNotify::announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *self = static_cast<WaylandIdleNotify *>(data);
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->m_notifier)
        self->m_notifier = static_cast<ext_idle_notifier_v1 *>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    // The first seat: a session has one.
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat)
        self->m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Empty, but needed: libwayland calls through the listener table, so each event must have a
// function.
void WaylandIdleNotify::withdrawn(void *, wl_registry *, uint32_t)
{
}

void WaylandIdleNotify::idled(void *data, ext_idle_notification_v1 *)
{
    emit static_cast<WaylandIdleNotify *>(data)->idle();
}

// Nothing to do on activity: the same notification object sends idled again after the next full
// delay.
void WaylandIdleNotify::resumed(void *, ext_idle_notification_v1 *)
{
}
