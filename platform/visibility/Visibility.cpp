/*
 * Gathers what the watchers know into Facts and lets one static rule decide whether a window
 * draws. The constructor makes the watchers that the kind of window and the platform call for; one
 * that was not made hides nothing. Their changed signals are passed on without a value and no
 * answer is cached, so a listener asks draws again for each of its windows.
 */
#include "platform/visibility/Visibility.h"

#include "core/Platform.h"

#ifdef Q_OS_WIN
#include "platform/displays/WindowsDisplay.h"
#else
#include "platform/displays/GnomeBlanking.h"
#include "platform/displays/WaylandDpms.h"
#include "platform/displays/X11Blanking.h"
#include "platform/visibility/PowerSource.h"
#include "platform/visibility/SessionLock.h"
#include "platform/visibility/X11Coverage.h"
#endif

#include <QWindow>

// Battery is the one fact an option overrides: with onBattery and runOnBattery both true, a
// covered window still does not draw.
bool Visibility::draws(const Facts &facts)
{
    if (facts.onBattery && !facts.runOnBattery)
        return false;
    return !facts.locked && !facts.blanked && !facts.covered;
}

Visibility::Visibility(const Kind &kind, const Platform &platform, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{
#ifdef Q_OS_WIN
    Q_UNUSED(platform)
    m_windowsDisplay.reset(new WindowsDisplay);
    connect(m_windowsDisplay.data(), &WindowsDisplay::changed, this, &Visibility::changed);
#else
    // With runOnBattery set, the power source could not alter the rule's answer, so it is not
    // made.
    if (!kind.runOnBattery) {
        m_power.reset(new PowerSource);
        connect(m_power.data(), &PowerSource::changed, this, &Visibility::changed);
    }
    if (kind.hiddenByLock) {
        m_lock.reset(new SessionLock);
        connect(m_lock.data(), &SessionLock::changed, this, &Visibility::changed);
    }
    // Made whatever the platform, which is why draws uses m_gnome without a null check.
    m_gnome.reset(new GnomeBlanking);
    connect(m_gnome.data(), &GnomeBlanking::changed, this, &Visibility::changed);
    if (platform.isX11()) {
        m_coverage.reset(new X11Coverage);
        m_blanking.reset(new X11Blanking);
        connect(m_coverage.data(), &X11Coverage::changed, this, &Visibility::changed);
        connect(m_blanking.data(), &X11Blanking::changed, this, &Visibility::changed);
    }
    if (platform.isWayland()) {
        m_dpms.reset(new WaylandDpms);
        connect(m_dpms.data(), &WaylandDpms::changed, this, &Visibility::changed);
    }
#endif
}

// Defined here because QScopedPointer needs the watchers' complete types to delete them, and the
// header only declares them.
Visibility::~Visibility() = default;

void Visibility::watch(const QList<QWindow *> &windows)
{
#ifdef Q_OS_WIN
    m_windowsDisplay->watch(windows);
#else
    if (m_coverage)
        m_coverage->watch(windows);
#endif
}

bool Visibility::draws(QWindow *window) const
{
    // Facts start out false, so one that no watcher fills in hides nothing.
    Facts facts;
    facts.runOnBattery = m_kind.runOnBattery;
#ifdef Q_OS_WIN
    // The display watcher exists for every kind of window, so hiddenByLock is tested here;
    // elsewhere a locker's picture simply has no m_lock.
    Q_UNUSED(window)
    facts.locked = m_kind.hiddenByLock && m_windowsDisplay->isLocked();
    facts.blanked = m_windowsDisplay->isOff();
#else
    facts.onBattery = m_power && m_power->onBattery();
    facts.locked = m_lock && m_lock->isLocked();
    // Sleep is asked for the window's own screen, so windows on another output can go on drawing.
    // A null window passes here, but isCovered dereferences it where m_coverage exists.
    facts.blanked = (m_blanking && m_blanking->isBlanked()) || m_gnome->isBlanked()
                    || (m_dpms && window && m_dpms->isAsleep(window->screen()));
    facts.covered = m_coverage && m_coverage->isCovered(window);
#endif
    return draws(facts);
}
