/*
 * Decides whether wallpaper windows draw, from power and lock watchers held as members and, on
 * X11, coverage and blanking watchers made on demand. Any watcher's change is passed on as
 * changed, after which draws computes the answer afresh from their current state.
 */
#include "platform/visibility/WallpaperVisibility.h"

#include "platform/visibility/X11Blanking.h"
#include "platform/visibility/X11Coverage.h"

#include <QGuiApplication>
#include <QWindow>

bool WallpaperVisibility::draws(const Facts &facts)
{
    if (facts.onBattery && !facts.runOnBattery)
        return false;
    return !facts.locked && !facts.blanked && !facts.covered;
}

WallpaperVisibility::WallpaperVisibility(bool runOnBattery, QObject *parent)
    : QObject(parent)
    , m_runOnBattery(runOnBattery)
{
    // Connected whatever m_runOnBattery says: when it is true, a change of power emits changed
    // though the answer of draws stays the same.
    connect(&m_power, &PowerSource::changed, this, &WallpaperVisibility::changed);
    connect(&m_lock, &SessionLock::changed, this, &WallpaperVisibility::changed);
    // This is the name of Qt's X11 platform plugin. Under another one both pointers stay null, and
    // blanked and covered stay false.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_coverage.reset(new X11Coverage);
        m_blanking.reset(new X11Blanking);
        connect(m_coverage.data(), &X11Coverage::changed, this, &WallpaperVisibility::changed);
        connect(m_blanking.data(), &X11Blanking::changed, this, &WallpaperVisibility::changed);
    }
}

// Defaulted here, where the types behind the scoped pointers are complete.
WallpaperVisibility::~WallpaperVisibility() = default;

void WallpaperVisibility::watch(const QList<QWindow *> &windows)
{
    if (m_coverage)
        m_coverage->watch(windows);
}

bool WallpaperVisibility::draws(QWindow *window) const
{
    Facts facts;
    facts.onBattery = m_power.onBattery();
    facts.runOnBattery = m_runOnBattery;
    facts.locked = m_lock.isLocked();
    facts.blanked = m_blanking && m_blanking->isBlanked();
    facts.covered = m_coverage && m_coverage->isCovered(window);
    return draws(facts);
}
