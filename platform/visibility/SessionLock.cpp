/*
 * Keeps one lock answer current for the session: the constructor finds the session's object path,
 * follows its property changes and reads LockedHint once. The read and the later signals both end
 * in m_locked, whose change goes out as this object's changed. Without a bus or a path nothing is
 * subscribed and m_locked keeps its initial answer.
 */
#include "platform/visibility/SessionLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <unistd.h>

namespace {

const char service[] = "org.freedesktop.login1";
const char managerPath[] = "/org/freedesktop/login1";
const char managerInterface[] = "org.freedesktop.login1.Manager";
const char sessionInterface[] = "org.freedesktop.login1.Session";
const char propertiesInterface[] = "org.freedesktop.DBus.Properties";
const char lockedHint[] = "LockedHint";

// A system bus that does not answer must not hold up the desktop's start.
constexpr int callMilliseconds = 2000;

// Blocks the calling thread. A failure or timeout comes back as an error message, so callers check
// the reply's type before its arguments. The constructor makes up to two such calls, which can add
// up to about 4 seconds.
QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(service), path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::systemBus().call(message, QDBus::Block, callMilliseconds);
}

} // namespace

SessionLock::SessionLock(QObject *parent)
    : QObject(parent)
{
    // Nobody can be connected to this object's changed while it is being constructed, so an owner
    // asks isLocked for the first answer.
    connect(&m_locked, &Answer::changed, this, &SessionLock::changed);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    const QString path = sessionPath();
    if (path.isEmpty())
        return;
    // Subscribed first, then read: the bus handles our requests in order, so
    // a change after the read is one we hear of. Read first, a lock between
    // the two would go unseen.
    bus.connect(QLatin1String(service), path, QLatin1String(propertiesInterface), QStringLiteral("PropertiesChanged"),
                this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    const QDBusMessage reply = call(path, QLatin1String(propertiesInterface), QStringLiteral("Get"),
                                    {QLatin1String(sessionInterface), QLatin1String(lockedHint)});
    // Get wraps the value in a D-Bus variant, hence the double unwrapping. After an error reply
    // the subscription stays, and a later signal can still set the answer.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_locked.set(reply.arguments().first().value<QDBusVariant>().variant().toBool());
}

// An empty path stands for every failure here. The process id is cast to uint because the method
// takes an unsigned D-Bus integer.
QString SessionLock::sessionPath() const
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    const QDBusMessage reply = id.isEmpty()
        ? call(QLatin1String(managerPath), QLatin1String(managerInterface), QStringLiteral("GetSessionByPID"),
               {QVariant::fromValue(uint(getpid()))})
        : call(QLatin1String(managerPath), QLatin1String(managerInterface), QStringLiteral("GetSession"), {id});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusObjectPath>().path();
}

// The signal serves every interface of the session object and names only what changed, so one
// without LockedHint must leave m_locked alone.
void SessionLock::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    const auto found = changed.constFind(QLatin1String(lockedHint));
    if (interface != QLatin1String(sessionInterface) || found == changed.cend())
        return;
    m_locked.set(found->toBool());
}
