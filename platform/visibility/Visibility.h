#pragma once

#include <QList>
#include <QObject>
#include <QScopedPointer>

struct Platform;
class QWindow;
class GnomeBlanking;
class PowerSource;
class SessionLock;
class WaylandDpms;
class WindowsDisplay;
class X11Blanking;
class X11Coverage;

// Whether each window that draws for hours (the saver's, the hack's, the
// wallpaper's) can be seen: the one place that decides. None draws while
// the displays are off or blanked: the X server's own screen saver or DPMS
// (X11Blanking), mutter's power save or the GNOME shell's shield
// (GnomeBlanking), an output KWin put to sleep (WaylandDpms, per output),
// the console display off on Windows (WindowsDisplay).
// None draws while the session is locked (SessionLock, or the Windows
// session's lock), unless the window is the locker's own picture; nor on
// battery where the kind of window says so (PowerSource). On X11 a window
// covered whole or under a full-screen window draws nothing (X11Coverage).
// A Wayland surface the compositor does not show gets no frame callbacks,
// which the window itself follows. A watcher whose source is missing
// answers "seen": without word of the displays, everything draws.
class Visibility : public QObject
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

    // What a kind of window follows.
    struct Kind
    {
        bool runOnBattery = true;
        // False for a locker's picture: it is what shows while locked.
        bool hiddenByLock = true;
    };
    static Kind wallpaper(bool runOnBattery) { return {runOnBattery, true}; }
    static Kind saver() { return {true, true}; }
    static Kind lockerPicture() { return {true, false}; }

    // On X11 it also follows the server's blanking and the windows over ours;
    // on Wayland, the outputs' power.
    Visibility(const Kind &kind, const Platform &platform, QObject *parent = nullptr);
    ~Visibility() override;

    // The windows to decide for (their native windows must exist), in
    // place of any before. Without it, every window counts as uncovered.
    void watch(const QList<QWindow *> &windows);
    bool draws(QWindow *window) const;

signals:
    // The answer of draws may have changed, for any window.
    void changed();

private:
    Kind m_kind;
#ifdef Q_OS_WIN
    QScopedPointer<WindowsDisplay> m_windowsDisplay;
#else
    QScopedPointer<PowerSource> m_power; // only where battery matters
    QScopedPointer<SessionLock> m_lock;
    QScopedPointer<X11Coverage> m_coverage;
    QScopedPointer<X11Blanking> m_blanking;
    QScopedPointer<GnomeBlanking> m_gnome;
    QScopedPointer<WaylandDpms> m_dpms;
#endif
};
