/*
 * Tracks the sleep state of each screen through Wayland listeners. The constructor only asks for
 * the registry; the manager arrives later from the event loop in announced(), which then follows
 * the screens that already exist, while Qt's signals add and remove later ones. For each followed
 * screen the compositor sends supported and mode, and done turns the pair into the sleep state.
 * Until that has happened isAsleep() answers false, so callers must listen to changed() as well.
 */
#include "platform/displays/WaylandDpms.h"

#include "dpms-client-protocol.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace {

// Both tables are filled by position, so the functions must stay in the order of the protocol's
// events.
const wl_registry_listener registryListener = {&WaylandDpms::announced, &WaylandDpms::withdrawn};
const org_kde_kwin_dpms_listener dpmsListener = {&WaylandDpms::supported, &WaylandDpms::mode, &WaylandDpms::done};

QPlatformNativeInterface *native()
{
    return QGuiApplication::platformNativeInterface();
}

} // namespace

WaylandDpms::WaylandDpms(QObject *parent)
    : QObject(parent)
{
    // The toolkit dispatches its connection's default queue: the listeners run
    // on this thread, in its event loop, like the toolkit's own.
    auto *display = native() ? static_cast<wl_display *>(native()->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return;
    m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // The request is only buffered until flushed; the answer is not waited for here.
    wl_display_flush(display);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &WaylandDpms::follow);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WaylandDpms::forget);
}

WaylandDpms::~WaylandDpms()
{
    // Nothing to tell while going: the outputs are let go without a signal.
    for (Output *output : qAsConst(m_outputs)) {
        // Outputs go before the manager they came from, and the registry goes last.
        org_kde_kwin_dpms_release(output->dpms);
        delete output;
    }
    if (m_manager)
        org_kde_kwin_dpms_manager_destroy(m_manager);
    if (m_registry)
        wl_registry_destroy(m_registry);
}

bool WaylandDpms::isAsleep(QScreen *screen) const
{
    const Output *output = m_outputs.value(screen);
    // A screen that is not followed gives a null pointer, and so false.
    return output && output->asleep.value();
}

void WaylandDpms::follow(QScreen *screen)
{
    // A screen added before the manager is known is skipped here and picked up by announced(); the
    // second test keeps a screen from getting two states.
    if (!m_manager || m_outputs.contains(screen))
        return;
    auto *wlOutput = static_cast<wl_output *>(native()->nativeResourceForScreen("output", screen));
    if (!wlOutput)
        return;
    auto *output = new Output;
    output->dpms = org_kde_kwin_dpms_manager_get(m_manager, wlOutput);
    // The listener keeps this pointer, so the state lives on the heap, where its address stays the
    // same when the hash grows.
    org_kde_kwin_dpms_add_listener(output->dpms, &dpmsListener, output);
    connect(&output->asleep, &Answer::changed, this, &WaylandDpms::changed);
    m_outputs.insert(screen, output);
}

void WaylandDpms::forget(QScreen *screen)
{
    Output *output = m_outputs.take(screen);
    if (!output)
        return;
    org_kde_kwin_dpms_release(output->dpms);
    // Read before the delete and reported after it, when the screen is out of the hash: a receiver
    // that calls isAsleep() already gets false.
    const bool wasAsleep = output->asleep.value();
    delete output;
    if (wasAsleep)
        emit changed();
}

void WaylandDpms::announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *self = static_cast<WaylandDpms *>(data);
    if (std::strcmp(interface, org_kde_kwin_dpms_manager_interface.name) != 0 || self->m_manager)
        return;
    self->m_managerName = name;
    self->m_manager = static_cast<org_kde_kwin_dpms_manager *>(
        wl_registry_bind(registry, name, &org_kde_kwin_dpms_manager_interface, 1));
    for (QScreen *screen : QGuiApplication::screens())
        self->follow(screen);
}

void WaylandDpms::withdrawn(void *data, wl_registry *, uint32_t name)
{
    auto *self = static_cast<WaylandDpms *>(data);
    if (!self->m_manager || name != self->m_managerName)
        return;
    // Without the interface nothing says an output sleeps.
    for (QScreen *screen : self->m_outputs.keys())
        self->forget(screen);
    org_kde_kwin_dpms_manager_destroy(self->m_manager);
    self->m_manager = nullptr;
}

void WaylandDpms::supported(void *data, org_kde_kwin_dpms *, uint32_t supported)
{
    static_cast<Output *>(data)->supported = supported != 0;
}

void WaylandDpms::mode(void *data, org_kde_kwin_dpms *, uint32_t mode)
{
    static_cast<Output *>(data)->mode = mode;
}

void WaylandDpms::done(void *data, org_kde_kwin_dpms *)
{
    // Standby and suspend are dark as well as off.
    auto *output = static_cast<Output *>(data);
    // Supported and mode off, then done, gives asleep; the same mode on an output without support
    // gives awake.
    output->asleep.set(output->supported && output->mode != ORG_KDE_KWIN_DPMS_MODE_ON);
}
