#pragma once

#include "WaylandServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QScopedPointer>

class SessionManagerStandIn;
class SystemServices;

// GNOME's compositor, mutter, headless with one virtual monitor, in a
// session bus of its own that the test shares: keys and pointer through
// its remote desktop interface, pictures of the monitor through its screen
// cast (PipeWire, read back with GStreamer), its idle time, and in place of
// GNOME's session manager a stand-in whose inhibits mutter honours. The
// test's event loop serves the stand-ins, so the test waits with QTest's
// waiting functions.
class MutterSession
{
public:
    // shell: GNOME's shell on mutter in place of mutter alone (it starts
    // with its overview open, as after login).
    explicit MutterSession(bool shell = false);
    ~MutterSession();

    // False when mutter cannot run here; error() says why.
    bool start(const QSize &monitor);
    QString error() const { return m_error; }
    WaylandServer &server() { return m_server; }

    // Serves the login manager's stand-in on this session's bus, which the
    // session's programs may take as their system bus.
    bool serveLogin(SystemServices &services);

    // A key pressed and let go (an evdev code); false when mutter refused.
    bool pressKey(int code);
    bool movePointer(double dx, double dy);
    // Milliseconds since the last input, as mutter counts; -1 without an answer.
    qint64 idleTime() const;
    // The displays' power save mode (0 on, 3 off) as GNOME's power daemon
    // sets it; false when mutter refused.
    bool setPowerSaveMode(int mode);
    // The shell's overview shown; false without a shell.
    bool overviewActive() const;
    bool setOverviewActive(bool active);
    // The monitor as mutter shows it; null when none came.
    QImage screenshot();

    // What an application asks of the session manager (flag 8: idle); the cookie.
    uint inhibit(uint flags);
    void uninhibit(uint cookie);

private:
    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;
    bool startInput();
    bool plugKeyboard();
    bool startCast();

    WaylandServer m_server;
    QScopedPointer<QDBusConnection> m_bus;
    QScopedPointer<SessionManagerStandIn> m_manager;
    QString m_input;       // the remote desktop session
    QString m_cast;        // the screen cast session
    uint m_node = 0;       // the cast's PipeWire node
    QString m_error;
};

// GNOME's session manager as far as mutter asks: its inhibits, and the
// actions they inhibit, announced as they change. Public for the bus.
class SessionManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
    Q_PROPERTY(uint InhibitedActions READ inhibitedActions)

public:
    explicit SessionManagerStandIn(const QDBusConnection &bus);
    uint inhibitedActions() const;

public slots:
    uint Inhibit(const QString &application, uint toplevel, const QString &reason, uint flags);
    void Uninhibit(uint cookie);
    bool IsInhibited(uint flags) const;
    // Where mutter hands the session its display.
    void Setenv(const QString &name, const QString &value);

private:
    void announce();

    QDBusConnection m_bus;
    QMap<uint, uint> m_inhibits; // flags by cookie
    uint m_nextCookie = 1;
};

// Takes the screen cast stream's PipeWire node when mutter announces it.
class CastNode : public QObject
{
    Q_OBJECT

public:
    uint node = 0;

public slots:
    void added(uint id) { node = id; }
};
