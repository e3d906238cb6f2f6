/*
 * Gets idle reports from mutter by registering a watch and waiting for its signal. start()
 * subscribes to WatchFired, arranges for the watch to be added again when the service reappears,
 * and then adds it the first time. The id from addWatch() is kept in m_watch, and watchFired()
 * compares each signal with it before emitting idle().
 */
#include "platform/idle/MutterIdleMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

const char service[] = "org.gnome.Mutter.IdleMonitor";
const char path[] = "/org/gnome/Mutter/IdleMonitor/Core";
const char interface[] = "org.gnome.Mutter.IdleMonitor";

constexpr int callMilliseconds = 5000;

// Blocks for up to 5 seconds; a failure is returned as a message that is not a ReplyMessage.
QDBusMessage call(const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                          QLatin1String(interface), method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callMilliseconds);
}

} // namespace

MutterIdleMonitor::MutterIdleMonitor(int milliseconds, QObject *parent)
    : IdleSource(parent)
    , m_milliseconds(milliseconds)
{
}

bool MutterIdleMonitor::isOffered()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return false;
    // The idle time itself is not used: a proper reply shows that the monitor is there.
    return call(QStringLiteral("GetIdletime")).type() == QDBusMessage::ReplyMessage;
}

bool MutterIdleMonitor::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Mutter sends the signal to the connection that added the watch.
    bus.connect(QLatin1String(service), QLatin1String(path), QLatin1String(interface), QStringLiteral("WatchFired"),
                this, SLOT(watchFired(uint)));
    m_service.setConnection(bus);
    m_service.addWatchedService(QLatin1String(service));
    // Only the name's appearance matters: when it goes away there is nothing to do until a new
    // owner takes it.
    m_service.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    // A new compositor knows nothing of the old one's watches.
    connect(&m_service, &QDBusServiceWatcher::serviceRegistered, this, [this] { addWatch(); });
    // False here means that the first watch was refused, though the subscriptions above stay in
    // place.
    return addWatch();
}

bool MutterIdleMonitor::addWatch()
{
    // The cast gives the argument the D-Bus type of an unsigned 64-bit integer; a plain int would
    // be sent with another signature.
    const QDBusMessage reply = call(QStringLiteral("AddIdleWatch"), {QVariant::fromValue(quint64(m_milliseconds))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // A watch added again replaces the old id, so signals are from then on matched against the new
    // one.
    m_watch = reply.arguments().first().toUInt();
    return true;
}

void MutterIdleMonitor::watchFired(uint id)
{
    if (id == m_watch)
        emit idle();
}
