#pragma once

#include "platform/idle/IdleSource.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
class QSocketNotifier;

// The compositor's idle notifications (ext-idle-notify-v1), on a Wayland
// connection of its own, for compositors that offer them (KWin among
// others). The compositor tells when the seat has been idle for the delay
// and when it is active again; it leaves out stretches a client inhibits.
class WaylandIdleNotify : public IdleSource
{
    Q_OBJECT

public:
    explicit WaylandIdleNotify(int milliseconds, QObject *parent = nullptr);
    ~WaylandIdleNotify() override;

    // False without a compositor, or one that offers no notifications.
    bool start() override;

    // The protocol's listeners; data is the object.
    static void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void withdrawn(void *data, wl_registry *registry, uint32_t name);
    static void idled(void *data, ext_idle_notification_v1 *notification);
    static void resumed(void *data, ext_idle_notification_v1 *notification);

private:
    void dispatch();

    const int m_milliseconds;
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    ext_idle_notifier_v1 *m_notifier = nullptr;
    ext_idle_notification_v1 *m_notification = nullptr;
    QSocketNotifier *m_socket = nullptr;
};
