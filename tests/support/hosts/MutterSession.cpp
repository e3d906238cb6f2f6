#include "MutterSession.h"

#include "SystemServices.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>

namespace {

const char managerPath[] = "/org/gnome/SessionManager";
const char managerInterface[] = "org.gnome.SessionManager";
const char remoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
const char screenCast[] = "org.gnome.Mutter.ScreenCast";
// Milliseconds, the limit for one bus call as well as for the longer waits.
const int patience = 30000;
const int leftShift = 42; // KEY_LEFTSHIFT

// An error reply or one without arguments gives an empty path, which callers take as failure.
QString objectPath(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    return reply.arguments().first().value<QDBusObjectPath>().path();
}

} // namespace

SessionManagerStandIn::SessionManagerStandIn(const QDBusConnection &bus)
    : m_bus(bus)
{
}

// Worked out afresh from the inhibits still held, so a flag held twice survives the first release.
// Flags 4 and 8 together give 12.
uint SessionManagerStandIn::inhibitedActions() const
{
    uint actions = 0;
    for (uint flags : m_inhibits)
        actions |= flags;
    return actions;
}

uint SessionManagerStandIn::Inhibit(const QString &, uint, const QString &, uint flags)
{
    // Cookies count up from 1 and are not handed out again after a release.
    const uint cookie = m_nextCookie++;
    m_inhibits.insert(cookie, flags);
    announce();
    return cookie;
}

void SessionManagerStandIn::Uninhibit(uint cookie)
{
    // An unknown cookie removes nothing, but the unchanged state is still announced.
    m_inhibits.remove(cookie);
    announce();
}

bool SessionManagerStandIn::IsInhibited(uint flags) const
{
    // One shared bit is enough: with 12 inhibited, asking for 8 or for 10 is true, for 2 false.
    return (inhibitedActions() & flags) != 0;
}

// Nothing is kept; the slot is there so that the call over the bus finds a method and gets a
// reply.
void SessionManagerStandIn::Setenv(const QString &, const QString &)
{
}

void SessionManagerStandIn::announce()
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(managerPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal's three arguments are the interface, the changed properties with their values,
    // and the names of those merely invalidated, here none. Qt does not send it for exported
    // properties by itself, so each change has to.
    signal << QLatin1String(managerInterface)
           << QVariantMap{{QStringLiteral("InhibitedActions"), QVariant::fromValue(inhibitedActions())}}
           << QStringList();
    m_bus.send(signal);
}

MutterSession::MutterSession(bool shell)
    : m_server(shell ? WaylandServer::Compositor::GnomeShell : WaylandServer::Compositor::Mutter)
{
}

MutterSession::~MutterSession()
{
    // The casts and the input end with the connection, before mutter does.
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_bus->name());
}

// Failure at any step leaves the reason in m_error and the steps done so far in place; the
// destructor ends the connection.
bool MutterSession::start(const QSize &monitor)
{
    if (!m_server.startSessionBus()) {
        m_error = m_server.error();
        return false;
    }
    m_bus.reset(new QDBusConnection(QDBusConnection::connectToBus(m_server.busAddress(), QStringLiteral("mutter"))));
    m_manager.reset(new SessionManagerStandIn(*m_bus));
    // Before mutter, which asks the session manager once it starts.
    if (!m_bus->isConnected() || !m_bus->registerService(QLatin1String(managerInterface))
        || !m_bus->registerObject(QLatin1String(managerPath), m_manager.data(),
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)) {
        m_error = QStringLiteral("cannot serve the session manager on mutter's bus");
        return false;
    }
    if (!m_server.start(monitor)) {
        m_error = m_server.error();
        return false;
    }
    QDBusConnectionInterface *bus = m_bus->interface();
    if (!QTest::qWaitFor([&] { return bus->isServiceRegistered(QLatin1String(screenCast)).value(); }, patience)) {
        m_error = QStringLiteral("mutter offers no screen cast");
        return false;
    }
    if (!plugKeyboard()) {
        m_error = QStringLiteral("mutter's seat got no keyboard");
        return false;
    }
    return true;
}

// The seat has no keyboard until the remote session's first key, and the
// keys sent while it appears may reach no one (a client sees the keyboard
// enter its window, then nothing): it is plugged in before any program waits
// for a key, as a real seat's is. Mutter's idle time going back shows it in.
// GNOME's shell, still starting, may let the first key go: pressed again
// until one counts.
bool MutterSession::plugKeyboard()
{
    // One budget for all attempts: each wait for the idle monitor gets only what is left of it.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < patience) {
        // The idle monitor may answer only a while after the session's bus does.
        qint64 before = -1;
        // The lambda leaves its last answer in before, so the first valid idle time doubles as the
        // mark to compare with. A refused key ends the attempt at once.
        if (!QTest::qWaitFor([&] { return (before = idleTime()) >= 0; }, int(patience - waited.elapsed()))
            || !pressKey(leftShift))
            return false;
        // With 4000 before the key, an answer of 20 shows that it counted. A lost key lets the
        // time climb on past 4000, and after five seconds the loop presses again.
        if (QTest::qWaitFor([&] {
                const qint64 now = idleTime();
                return now >= 0 && now < before;
            }, 5000))
            return true;
    }
    return false;
}

bool MutterSession::serveLogin(SystemServices &services)
{
    return services.serveOn(m_server.busAddress());
}

QDBusMessage MutterSession::call(const QString &service, const QString &path, const QString &interface,
                                 const QString &method, const QVariantList &arguments) const
{
    // Failures and timeouts come back as an error message, so callers check for the type
    // ReplyMessage.
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Mutter may ask the session manager's stand-in meanwhile: the loop serves it.
    return m_bus->call(message, QDBus::BlockWithGui, patience);
}

bool MutterSession::startInput()
{
    if (!m_input.isEmpty())
        return true;
    const QString session = objectPath(call(QLatin1String(remoteDesktop), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                            QLatin1String(remoteDesktop), QStringLiteral("CreateSession")));
    if (session.isEmpty()
        || call(QLatin1String(remoteDesktop), session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                QStringLiteral("Start"))
                   .type()
            != QDBusMessage::ReplyMessage)
        return false;
    // Stored only once the session has started, so a failed attempt is made anew by the next call.
    m_input = session;
    return true;
}

bool MutterSession::pressKey(int code)
{
    if (!startInput())
        return false;
    // Press, then release. The code goes out as an unsigned integer, the type the method's
    // signature asks for.
    for (bool pressed : {true, false}) {
        if (call(QLatin1String(remoteDesktop), m_input, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                 QStringLiteral("NotifyKeyboardKeycode"), {QVariant::fromValue(uint(code)), pressed})
                .type()
            != QDBusMessage::ReplyMessage)
            return false;
    }
    return true;
}

bool MutterSession::movePointer(double dx, double dy)
{
    return startInput()
        && call(QLatin1String(remoteDesktop), m_input, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                QStringLiteral("NotifyPointerMotionRelative"), {dx, dy})
                   .type()
        == QDBusMessage::ReplyMessage;
}

qint64 MutterSession::idleTime() const
{
    const QDBusMessage reply = call(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                    QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                    QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    // Mutter's count is unsigned; the signed result leaves -1 free to mean no answer.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return qint64(reply.arguments().first().toULongLong());
}

uint MutterSession::inhibit(uint flags)
{
    // Calls the slot directly, not over the bus; mutter learns of it from the signal the slot
    // sends.
    return m_manager->Inhibit(QStringLiteral("player"), 0, QStringLiteral("playing"), flags);
}

void MutterSession::uninhibit(uint cookie)
{
    m_manager->Uninhibit(cookie);
}

bool MutterSession::startCast()
{
    // Node 0 stands for no cast yet, both here and in the wait below.
    if (m_node != 0)
        return true;
    const QString castInterface = QLatin1String(screenCast);
    const QString session = objectPath(call(castInterface, QStringLiteral("/org/gnome/Mutter/ScreenCast"), castInterface,
                                            QStringLiteral("CreateSession"), {QVariantMap()}));
    if (session.isEmpty())
        return false;
    // The primary monitor: the only one.
    const QString stream = objectPath(call(castInterface, session, castInterface + QStringLiteral(".Session"),
                                           QStringLiteral("RecordMonitor"), {QString(), QVariantMap()}));
    if (stream.isEmpty())
        return false;
    CastNode node;
    // Connected before Start, because the signal may follow at once and would otherwise be missed.
    // The receiver lives on the stack, and Qt drops the connection when it is destroyed.
    m_bus->connect(castInterface, stream, castInterface + QStringLiteral(".Stream"),
                   QStringLiteral("PipeWireStreamAdded"), &node, SLOT(added(uint)));
    if (call(castInterface, session, castInterface + QStringLiteral(".Session"), QStringLiteral("Start")).type()
            != QDBusMessage::ReplyMessage
        || !QTest::qWaitFor([&] { return node.node != 0; }, patience))
        return false;
    m_cast = session;
    m_node = node.node;
    return true;
}

QImage MutterSession::screenshot()
{
    if (!startCast())
        return QImage();
    // The first frame to come, once it has been converted.
    QByteArray png;
    // The PNG goes to standard output through fdsink, and -q keeps the tool's own messages out of
    // it. With snapshot=true the encoder ends the stream after one picture.
    const QStringList pipeline{
        QStringLiteral("gst-launch-1.0"), QStringLiteral("-q"), QStringLiteral("pipewiresrc"),
        QStringLiteral("path=%1").arg(m_node), QStringLiteral("num-buffers=3"), QStringLiteral("!"),
        QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("pngenc"), QStringLiteral("snapshot=true"),
        QStringLiteral("!"), QStringLiteral("fdsink"), QStringLiteral("fd=1")};
    if (m_server.run(pipeline, &png, patience) != 0)
        return QImage();
    // Bytes that are no PNG give a null image, which stays null through the conversion.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

bool MutterSession::setPowerSaveMode(int mode)
{
    // Set takes its value as a D-Bus variant, hence the QDBusVariant wrapper; a bare int would not
    // match the signature.
    return call(QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("PowerSaveMode"),
                 QVariant::fromValue(QDBusVariant(mode))})
               .type()
        == QDBusMessage::ReplyMessage;
}

bool MutterSession::overviewActive() const
{
    const QDBusMessage reply = call(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")});
    // Get wraps its result in a variant too, so it is unwrapped before the conversion. An error
    // reply reads as false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool MutterSession::setOverviewActive(bool active)
{
    return call(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                {QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive"), QVariant::fromValue(QDBusVariant(active))})
               .type()
        == QDBusMessage::ReplyMessage;
}
