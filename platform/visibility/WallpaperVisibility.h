#pragma once

#include "platform/visibility/PowerSource.h"
#include "platform/visibility/SessionLock.h"

#include <QList>
#include <QObject>
#include <QScopedPointer>

class QWindow;
class X11Blanking;
class X11Coverage;

// Whether each of the wallpaper's windows draws: the one place that decides.
// None draws while the login manager reports the session locked
// (SessionLock), nor on battery unless the options say so (PowerSource);
// on X11 none draws while the server has blanked the screen (X11Blanking),
// and a window covered whole or under a full-screen window draws nothing
// (X11Coverage). A Wayland surface the compositor does not show gets no
// frame callbacks, which the window itself follows.
class WallpaperVisibility : public QObject
{
    Q_OBJECT

public:
    // What is known about one window.
    struct Facts
    {
        bool onBattery = false;
        bool runOnBattery = false; // the options keep it drawing on battery
        bool locked = false;
        bool blanked = false;
        bool covered = false;
    };
    // The rule.
    static bool draws(const Facts &facts);

    explicit WallpaperVisibility(bool runOnBattery, QObject *parent = nullptr);
    ~WallpaperVisibility() override;

    // The windows to decide for (their native windows must exist), in
    // place of any before.
    void watch(const QList<QWindow *> &windows);
    bool draws(QWindow *window) const;

signals:
    // The answer of draws may have changed, for any window.
    void changed();

private:
    bool m_runOnBattery;
    PowerSource m_power;
    SessionLock m_lock;
    QScopedPointer<X11Coverage> m_coverage;
    QScopedPointer<X11Blanking> m_blanking;
};
