/*
 * Merges two facts read over D-Bus, power save and the shield, into one answer. The constructor
 * subscribes to both signals, then reads both current states with blocking calls; after that the
 * slots alone keep the two flags up to date. Each of these paths ends in update(), and a change of
 * m_blanked is passed on as changed(). Without a session bus both flags stay false.
 */
#include "platform/displays/GnomeBlanking.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const char displayConfigService[] = "org.gnome.Mutter.DisplayConfig";
const char displayConfigPath[] = "/org/gnome/Mutter/DisplayConfig";
const char powerSaveMode[] = "PowerSaveMode";
const char shieldService[] = "org.gnome.ScreenSaver";
const char shieldPath[] = "/org/gnome/ScreenSaver";
const char propertiesInterface[] = "org.freedesktop.DBus.Properties";

// A name nobody owns is answered at once; a hung owner must not hold up the start.
constexpr int callMilliseconds = 2000;

// DisplayConfig's modes: 0 on, 1 standby, 2 suspend, 3 off, -1 unknown.
bool inPowerSave(const QVariant &mode)
{
    // A failed call arrives here as an invalid QVariant, which converts to 0, so no answer counts
    // as on, just as -1 does.
    return mode.toInt() > 0;
}

// Blocks until a reply, an error or the timeout. A failure comes back as a message of another type
// than ReplyMessage, which firstAnswer() turns into an empty value.
QDBusMessage call(const char *service, const char *path, const char *interface, const QString &method,
                  const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                          QLatin1String(interface), method);
    message.setArguments(arguments);
    // Asked of a running GNOME only: never started by asking.
    message.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callMilliseconds);
}

QVariant firstAnswer(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    const QVariant answer = reply.arguments().first();
    // Properties.Get wraps its value in a D-Bus variant, while GetActive returns a bare boolean:
    // only the first needs unwrapping.
    return answer.canConvert<QDBusVariant>() ? answer.value<QDBusVariant>().variant() : answer;
}

} // namespace

GnomeBlanking::GnomeBlanking(QObject *parent)
    : QObject(parent)
{
    connect(&m_blanked, &Answer::changed, this, &GnomeBlanking::changed);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Listening first, then asking: a change in between is not lost.
    bus.connect(QLatin1String(displayConfigService), QLatin1String(displayConfigPath),
                QLatin1String(propertiesInterface), QStringLiteral("PropertiesChanged"), this,
                SLOT(displayConfigChanged(QString, QVariantMap, QStringList)));
    bus.connect(QLatin1String(shieldService), QLatin1String(shieldPath), QLatin1String(shieldService),
                QStringLiteral("ActiveChanged"), this, SLOT(shieldChanged(bool)));
    // The two calls run one after the other, so owners that both hang hold up the constructor for
    // about 4 seconds.
    m_powerSave = inPowerSave(firstAnswer(call(displayConfigService, displayConfigPath, propertiesInterface,
                                               QStringLiteral("Get"),
                                               {QLatin1String(displayConfigService), QLatin1String(powerSaveMode)})));
    m_shield = firstAnswer(call(shieldService, shieldPath, shieldService, QStringLiteral("GetActive"))).toBool();
    update();
}

void GnomeBlanking::displayConfigChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    const auto found = changed.constFind(QLatin1String(powerSaveMode));
    // The signal carries whichever properties changed; without PowerSaveMode among them the flag
    // keeps its last value.
    if (interface != QLatin1String(displayConfigService) || found == changed.cend())
        return;
    m_powerSave = inPowerSave(*found);
    update();
}

void GnomeBlanking::shieldChanged(bool active)
{
    m_shield = active;
    update();
}

void GnomeBlanking::update()
{
    // Either flag is enough: a shield lowered while the displays are still in power save leaves
    // the screen blanked.
    m_blanked.set(m_powerSave || m_shield);
}
