/*
 * Tells whether the machine runs on battery, and passes on the changes of one stored answer. The
 * constructor picks the source: UPower on the system bus, which reports changes itself, or a
 * folder of supply files read on a timer. The folder is used when CORVANE_POWER_SUPPLY_DIR names
 * one or when UPower cannot be watched.
 */
#include "platform/visibility/PowerSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFile>

namespace {

const char upowerService[] = "org.freedesktop.UPower";
const char upowerPath[] = "/org/freedesktop/UPower";
const char kernelSupplies[] = "/sys/class/power_supply";

// Often enough that a pulled plug is followed within a few seconds, rarely
// enough to cost nothing.
constexpr int pollMilliseconds = 2000;

// Empty when the file is missing or unreadable, which then matches none of the values compared.
// Trimming drops the line's newline, without which "Battery" would not match.
QString readLine(const QDir &supply, const char *name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine()).trimmed();
}

} // namespace

PowerSource::PowerSource(QObject *parent)
    : QObject(parent)
    , m_folder(qEnvironmentVariable("CORVANE_POWER_SUPPLY_DIR"))
{
    connect(&m_onBattery, &Answer::changed, this, &PowerSource::changed);
    if (m_folder.isEmpty() && watchUPower())
        return;
    if (m_folder.isEmpty())
        m_folder = QLatin1String(kernelSupplies);
    // Read now, since the timer first fires after a whole interval.
    m_onBattery.set(suppliesOnBattery(m_folder));
    m_poll.setInterval(pollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] { m_onBattery.set(suppliesOnBattery(m_folder)); });
    m_poll.start();
}

// True when a battery of the machine discharges and no other supply is online. A battery
// "Discharging" beside a mains supply with online 0 gives true; with online 1 it gives false. A
// missing or empty folder gives false, as on a desktop without a battery.
bool PowerSource::suppliesOnBattery(const QString &folder)
{
    const QDir supplies(folder);
    bool mainsOnline = false;
    bool discharging = false;
    for (const QString &name : supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir supply(supplies.filePath(name));
        const QString type = readLine(supply, "type");
        if (type == QLatin1String("Battery")) {
            // A wireless mouse's battery says nothing about the machine's.
            const bool device = readLine(supply, "scope") == QLatin1String("Device");
            discharging = discharging || (!device && readLine(supply, "status") == QLatin1String("Discharging"));
        } else if (!type.isEmpty()) {
            // Whatever has a type other than Battery counts as outside power, so one such supply
            // online is enough.
            mainsOnline = mainsOnline || readLine(supply, "online") == QLatin1String("1");
        }
    }
    return discharging && !mainsOnline;
}

// On false no subscription is left behind, so the polled folder is the only one to set the answer.
bool PowerSource::watchUPower()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QLatin1String(upowerService)).value())
        return false;
    // Subscribed first, then read: the bus handles our requests in order, so
    // a change after the read is one we hear of.
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString changed = QStringLiteral("PropertiesChanged");
    // The parameters must match the signal's arguments: the interface's name, the changed values
    // and the names of invalidated properties.
    const char *slot = SLOT(upowerChanged(QString, QVariantMap, QStringList));
    if (!bus.connect(QLatin1String(upowerService), QLatin1String(upowerPath), properties, changed, this, slot))
        return false;
    QDBusInterface upower{QLatin1String(upowerService), QLatin1String(upowerPath), QLatin1String(upowerService), bus};
    // Asks the service and waits for its reply; an invalid value means the read failed.
    const QVariant onBattery = upower.property("OnBattery");
    if (!onBattery.isValid()) {
        bus.disconnect(QLatin1String(upowerService), QLatin1String(upowerPath), properties, changed, this, slot);
        return false;
    }
    m_onBattery.set(onBattery.toBool());
    return true;
}

void PowerSource::upowerChanged(const QString &, const QVariantMap &changed, const QStringList &)
{
    // The signal also comes for other properties, and then the answer stays as it was.
    const auto found = changed.constFind(QStringLiteral("OnBattery"));
    if (found != changed.cend())
        m_onBattery.set(found->toBool());
}
