#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>

class DisplayConfigStandIn;
class LoginManager;
class LoginSession;
class PowerDaemon;
class ShieldStandIn;

// A message bus of the test's own (dbus-daemon) for programs to take as
// their system bus (DBUS_SYSTEM_BUS_ADDRESS), with the test process serving
// on it what a login manager and UPower tell: one session whose LockedHint
// the test sets, and whether the machine runs on battery (once the test has
// said so: before, no UPower runs). Each announces its changes with
// PropertiesChanged, as the real services do. The test's event loop serves
// the calls, so the test waits with QTest's waiting functions.
class SystemServices
{
public:
    SystemServices();
    ~SystemServices();

    bool start();
    // The same services on a bus that runs already (a session's, which its
    // user's programs may then take as their system bus too).
    bool serveOn(const QString &address);
    QString error() const { return m_error; }
    QString address() const { return m_address; }

    void setLocked(bool locked);
    void setOnBattery(bool onBattery);

    // GNOME's session services on the same bus, for programs that take it
    // as their session bus too: the shell's shield (org.gnome.ScreenSaver,
    // which a shell without GDM and logind does not own) and, where no
    // mutter owns it, mutter's DisplayConfig with its PowerSaveMode.
    bool serveShield();
    bool serveDisplayConfig();
    void setShieldActive(bool active);
    void setPowerSaveMode(int mode);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QScopedPointer<QDBusConnection> m_bus;
    QScopedPointer<LoginManager> m_manager;
    QScopedPointer<LoginSession> m_session;
    QScopedPointer<PowerDaemon> m_power;
    QScopedPointer<ShieldStandIn> m_shield;
    QScopedPointer<DisplayConfigStandIn> m_displayConfig;
};

// What the login manager's objects answer; public for the bus to see.
class LoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    QDBusObjectPath GetSession(const QString &id);
    QDBusObjectPath GetSessionByPID(uint pid);
};

class LoginSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint MEMBER m_locked)

public:
    bool m_locked = false;
};

class PowerDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery MEMBER m_onBattery)

public:
    bool m_onBattery = false;
};

class ShieldStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.ScreenSaver")

public:
    bool m_active = false;

public slots:
    bool GetActive() const { return m_active; }

signals:
    void ActiveChanged(bool active);
};

class DisplayConfigStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.DisplayConfig")
    Q_PROPERTY(int PowerSaveMode MEMBER m_powerSaveMode)

public:
    int m_powerSaveMode = 0;
};
