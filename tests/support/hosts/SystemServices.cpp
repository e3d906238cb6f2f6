#include "SystemServices.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>
#include <QTest>

namespace {

const char sessionPath[] = "/org/freedesktop/login1/session/c1";

// Builds the standard PropertiesChanged signal for one property; the empty list at the end says
// that none is merely invalidated.
void announce(QDBusConnection &bus, const QString &path, const QString &interface, const QString &property,
              const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << interface << QVariantMap{{property, value}} << QStringList();
    bus.send(signal);
}

} // namespace

QDBusObjectPath LoginManager::GetSession(const QString &)
{
    // Whatever id is asked for, the answer is the single session served here; GetSessionByPID does
    // the same.
    return QDBusObjectPath(QLatin1String(sessionPath));
}

QDBusObjectPath LoginManager::GetSessionByPID(uint)
{
    return QDBusObjectPath(QLatin1String(sessionPath));
}

SystemServices::SystemServices() = default;

SystemServices::~SystemServices()
{
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_bus->name());
    // Running only if start() launched it; with serveOn() alone there is no daemon to stop. It
    // gets five seconds to end politely before it is killed.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(2000);
        }
    }
}

bool SystemServices::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    m_address = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("system_bus_socket"));
    // Only errors are forwarded: standard output stays a pipe, as the wait below reads from it.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1"),
                                                   QStringLiteral("--address=") + m_address});
    // The daemon prints its address once it listens, so the first output means that clients can
    // connect.
    if (!m_daemon.waitForReadyRead(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    return serveOn(m_address);
}

bool SystemServices::serveOn(const QString &address)
{
    m_address = address;
    m_bus.reset(new QDBusConnection(QDBusConnection::connectToBus(m_address, QStringLiteral("test-system-bus"))));
    m_manager.reset(new LoginManager);
    m_session.reset(new LoginSession);
    m_power.reset(new PowerDaemon);
    // The power daemon's object is registered, but its service name is not: clients find no UPower
    // until setOnBattery() claims it.
    if (!m_bus->isConnected() || !m_bus->registerService(QStringLiteral("org.freedesktop.login1"))
        || !m_bus->registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager.data(),
                                  QDBusConnection::ExportAllSlots)
        || !m_bus->registerObject(QLatin1String(sessionPath), m_session.data(), QDBusConnection::ExportAllProperties)
        || !m_bus->registerObject(QStringLiteral("/org/freedesktop/UPower"), m_power.data(),
                                  QDBusConnection::ExportAllProperties)) {
        m_error = QStringLiteral("cannot serve on the test's bus");
        return false;
    }
    return true;
}

void SystemServices::setLocked(bool locked)
{
    // Stored before the signal goes out, so the state is already new when clients hear of it.
    m_session->m_locked = locked;
    announce(*m_bus, QLatin1String(sessionPath), QStringLiteral("org.freedesktop.login1.Session"),
             QStringLiteral("LockedHint"), locked);
}

void SystemServices::setOnBattery(bool onBattery)
{
    // The name is claimed at the first call only; later calls just change the value.
    if (!m_bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.UPower")))
        m_bus->registerService(QStringLiteral("org.freedesktop.UPower"));
    m_power->m_onBattery = onBattery;
    announce(*m_bus, QStringLiteral("/org/freedesktop/UPower"), QStringLiteral("org.freedesktop.UPower"),
             QStringLiteral("OnBattery"), onBattery);
}

bool SystemServices::serveShield()
{
    m_shield.reset(new ShieldStandIn);
    // Signals are exported as well, which lets setShieldActive() simply emit one.
    return m_bus->registerService(QStringLiteral("org.gnome.ScreenSaver"))
        && m_bus->registerObject(QStringLiteral("/org/gnome/ScreenSaver"), m_shield.data(),
                                 QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

bool SystemServices::serveDisplayConfig()
{
    m_displayConfig.reset(new DisplayConfigStandIn);
    return m_bus->registerService(QStringLiteral("org.gnome.Mutter.DisplayConfig"))
        && m_bus->registerObject(QStringLiteral("/org/gnome/Mutter/DisplayConfig"), m_displayConfig.data(),
                                 QDBusConnection::ExportAllProperties);
}

void SystemServices::setShieldActive(bool active)
{
    m_shield->m_active = active;
    // Sent over the bus through the export, so no message is built by hand as for the properties.
    emit m_shield->ActiveChanged(active);
}

void SystemServices::setPowerSaveMode(int mode)
{
    // Needs serveDisplayConfig() first, which creates the object written to here.
    m_displayConfig->m_powerSaveMode = mode;
    announce(*m_bus, QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("org.gnome.Mutter.DisplayConfig"),
             QStringLiteral("PowerSaveMode"), mode);
}
