/*
 * Runs a headless compositor as a child process in a temporary runtime folder, and clients beside
 * it with the same user and environment. start(), startSideBySide() and startKiosk() check the
 * tools and folders, launch what the compositor depends on, then the compositor, and poll for its
 * sockets. The display name, IPC socket and bus address found on the way are kept in members, and
 * asUser() puts them into the environment of whatever starts later, so the order of the starts
 * matters. Screenshots and window queries work through such clients or, for KWin, over D-Bus.
 */
#include "WaylandServer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The unprivileged user that root runs the session as.
uid_t sessionUser()
{
    // A system without that entry falls back to a fixed id, so the caller does not end up with
    // root's 0.
    const passwd *entry = getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t sessionGroup()
{
    const passwd *entry = getpwnam("nobody");
    return entry ? entry->pw_gid : 65534;
}

// Changing the owner needs root. Without root the session runs as the test's own user, who owns
// the path already, so setting the permissions is enough.
bool giveToUser(const QString &path, QFileDevice::Permissions permissions)
{
    if (!QFile::setPermissions(path, permissions))
        return false;
    return geteuid() != 0 || chown(QFile::encodeName(path).constData(), sessionUser(), sessionGroup()) == 0;
}

} // namespace

WaylandServer::WaylandServer(Compositor compositor)
    : m_compositor(compositor)
{
}

WaylandServer::~WaylandServer()
{
    // The compositor goes before its helpers, which it uses until its end. sway is asked over its
    // IPC socket; should that fail, the wait below runs out and the process is killed.
    if (m_server.state() != QProcess::NotRunning) {
        if (m_compositor == Compositor::Sway)
            swaymsg({QStringLiteral("exit")});
        else
            m_server.terminate(); // setpriv and env exec it: the process is the compositor
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
    // Users end before what they use: the session manager before PipeWire, and the buses last.
    for (QProcess *helper : {&m_sessionManager, &m_pipeWire, &m_bus, &m_systemBus}) {
        if (helper->state() == QProcess::NotRunning)
            continue;
        helper->terminate();
        // After a kill the second wait collects the process. Where the first wait succeeded, the
        // second returns at once.
        if (!helper->waitForFinished(5000))
            helper->kill();
        helper->waitForFinished(2000);
    }
}

// Checks the tools and sets up the folders and the log. start() and startSessionBus() both call
// it, so with a session bus it runs more than once for one server; the later calls stop at the bus
// address.
bool WaylandServer::prepare()
{
    QList<const char *> tools{"sway", "swaymsg", "grim", "setpriv"};
    if (m_compositor == Compositor::KWin)
        tools = {"kwin_wayland", "dbus-daemon", "setpriv"};
    else if (m_compositor == Compositor::Weston)
        tools = {"weston", "weston-screenshooter", "setpriv"};
    else if (m_compositor == Compositor::Cage)
        tools = {"cage", "Xwayland", "grim", "setpriv"}; // cage ends at once without Xwayland
    else if (m_compositor == Compositor::Mutter)
        tools = {"mutter", "dbus-daemon", "pipewire", "wireplumber", "gst-launch-1.0", "setpriv"};
    else if (m_compositor == Compositor::GnomeShell)
        tools = {"gnome-shell", "dbus-daemon", "pipewire", "wireplumber", "gst-launch-1.0", "setpriv"};
    for (const char *program : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_error = QStringLiteral("%1 is not installed").arg(QLatin1String(program));
            return false;
        }
    }
    // The runtime folder belongs to the session's user alone, as XDG_RUNTIME_DIR must. The program
    // folder stays the test's, but others may read and enter it, or the session's user could not
    // run the copies there.
    const QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions everyone = userOnly | QFileDevice::ReadGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!m_busAddress.isEmpty())
        return true; // the session bus came first
    if (!m_runtime.isValid() || !m_programs.isValid() || !giveToUser(m_runtime.path(), userOnly)
        || !QFile::setPermissions(m_programs.path(), everyone)) {
        m_error = QStringLiteral("cannot make the session's folders");
        return false;
    }
    // The output goes to a file and not to a pipe that nobody empties; waitForStarted() reads its
    // end when the start fails.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_runtime.filePath(QStringLiteral("server.log")));
    return true;
}

bool WaylandServer::startKiosk(const QStringList &command, const QMap<QString, QString> &extra)
{
    if (!prepare())
        return false;
    // The fixed variables are inserted after the caller's, so they win where a name is in both.
    QMap<QString, QString> variables = extra;
    variables.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    variables.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    variables.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    // The "--" ends cage's own options; what follows, dashes included, belongs to the program.
    start(m_server, QStringList{QStringLiteral("cage"), QStringLiteral("--")} + command, variables);
    return waitForStarted();
}

// A second call keeps the running bus. Once the address is set, asUser() hands it to whatever
// starts later, so a compositor that needs the bus must be started after this.
bool WaylandServer::startSessionBus()
{
    if (!m_busAddress.isEmpty())
        return true;
    if (!prepare())
        return false;
    m_busAddress = startBus(m_bus, m_runtime.filePath(QStringLiteral("bus")));
    return !m_busAddress.isEmpty();
}

// Writes a configuration beside the socket, starts dbus-daemon with it and takes the address from
// the first line that the daemon prints. An empty string means failure. The paths "bus" and
// "sysbus" keep the two buses' files apart.
QString WaylandServer::startBus(QProcess &bus, const QString &path)
{
    const QString config = path + QStringLiteral(".conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // As root the test has another uid than the daemon, so the policy admits the test's own uid by
    // number, beside what session.conf allows.
    file.write(QStringLiteral("<busconfig>\n"
                              "  <include>/usr/share/dbus-1/session.conf</include>\n"
                              "  <listen>unix:path=%1</listen>\n"
                              "  <policy context=\"default\"><allow user=\"%2\"/></policy>\n"
                              "</busconfig>\n")
                   .arg(path)
                   .arg(geteuid())
                   .toUtf8());
    file.close();
    // As root the file would be root's; the daemon runs as the session's user and has to read it.
    giveToUser(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(bus, {QStringLiteral("dbus-daemon"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=%1").arg(config)});
    // The daemon prints its address once it listens, so the line that ends this wait also tells
    // that clients may connect.
    if (!bus.waitForReadyRead(20000)) {
        m_error = QStringLiteral("a bus of the session did not start");
        return QString();
    }
    return QString::fromLocal8Bit(bus.readLine().trimmed());
}

// Launches the compositor after whatever it needs, and waits until it answers. The number of
// outputs reaches KWin's command line alone; the other branches begin with one output, and
// startSideBySide() adds more with sway.
bool WaylandServer::start(const QSize &firstOutput, int outputs)
{
    if (!prepare())
        return false;
    if (m_compositor == Compositor::KWin) {
        // The installed KWin carries a file capability that a container refuses; a plain copy runs.
        const QString kwin = copyProgram(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")));
        // The bus must run before KWin starts, since asUser() takes its address from m_busAddress
        // when it builds the command.
        if (kwin.isEmpty() || !startSessionBus())
            return false;
        // The socket's name has to fit the pattern that waitForSockets() looks for, a "wayland-"
        // with a number.
        start(m_server, {kwin, QStringLiteral("--virtual"), QStringLiteral("--width"), QString::number(firstOutput.width()),
                         QStringLiteral("--height"), QString::number(firstOutput.height()),
                         QStringLiteral("--output-count"), QString::number(outputs),
                         QStringLiteral("--socket"), QStringLiteral("wayland-1")},
              {{QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS"), QStringLiteral("1")},
               {QStringLiteral("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS"), QStringLiteral("1")},
               {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    } else if (m_compositor == Compositor::Mutter || m_compositor == Compositor::GnomeShell) {
        if (!startSessionBus())
            return false;
        // The shell fails at its start without a system bus, on the login manager.
        QString systemBus;
        // The assignment runs for the GNOME shell alone. With mutter the string stays empty and
        // goes unused; for the shell an empty address ends the start, with the error set by
        // startBus() where the daemon did not answer.
        if (m_compositor == Compositor::GnomeShell
            && (systemBus = startBus(m_systemBus, m_runtime.filePath(QStringLiteral("sysbus")))).isEmpty())
            return false;
        // PipeWire and its session manager first: mutter casts through them.
        m_pipeWire.setProcessChannelMode(QProcess::MergedChannels);
        // The log files lie in the runtime folder, so they go with the object.
        m_pipeWire.setStandardOutputFile(m_runtime.filePath(QStringLiteral("pipewire.log")));
        start(m_pipeWire, {QStringLiteral("pipewire")});
        // Its session manager gives up at once where PipeWire does not answer yet.
        const QString socket = m_runtime.filePath(QStringLiteral("pipewire-0"));
        // PipeWire makes this socket in XDG_RUNTIME_DIR, which asUser() sets to the runtime
        // folder. The wait keeps the test's event loop running.
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000)) {
            m_error = QStringLiteral("PipeWire did not start");
            return false;
        }
        m_sessionManager.setProcessChannelMode(QProcess::MergedChannels);
        m_sessionManager.setStandardOutputFile(m_runtime.filePath(QStringLiteral("wireplumber.log")));
        start(m_sessionManager, {QStringLiteral("wireplumber")});
        const bool shell = m_compositor == Compositor::GnomeShell;
        // The virtual monitor takes its size from firstOutput, for example "1280x720".
        start(m_server, {shell ? QStringLiteral("gnome-shell") : QStringLiteral("mutter"), QStringLiteral("--headless"),
                         QStringLiteral("--wayland"), QStringLiteral("--no-x11"), QStringLiteral("--virtual-monitor"),
                         QStringLiteral("%1x%2").arg(firstOutput.width()).arg(firstOutput.height()),
                         QStringLiteral("--wayland-display"), QStringLiteral("wayland-1")},
              // Without its accessibility bus and settings daemon, which the
              // session bus would start and leave running after the test.
              shell ? QMap<QString, QString>{{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus},
                                             {QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")},
                                             {QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory")}}
                    : QMap<QString, QString>{});
    } else if (m_compositor == Compositor::Weston) {
        // --debug: weston-screenshooter may read the outputs back.
        start(m_server, {QStringLiteral("weston"), QStringLiteral("--debug"), QStringLiteral("--backend=headless-backend.so"),
                         QStringLiteral("--use-pixman"), QStringLiteral("--width=%1").arg(firstOutput.width()),
                         QStringLiteral("--height=%1").arg(firstOutput.height()),
                         QStringLiteral("--socket=wayland-1")});
    } else {
        // The configuration names HEADLESS-1, the name sway gives its first headless output;
        // waitForSockets() waits for that same name.
        const QString config = m_runtime.filePath(QStringLiteral("sway.cfg"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The file is in place before sway starts, so the output has its size from the start.
        // Without borders no frame of sway's takes room from the windows.
        file.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0\ndefault_border none\n")
                       .arg(firstOutput.width())
                       .arg(firstOutput.height())
                       .toUtf8());
        file.close();
        // As root this hands the file to the user that sway runs as; otherwise sway could not read
        // its configuration.
        giveToUser(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // wlroots takes these variables: a backend without a screen, no failure where there are no
        // input devices, and drawing in software.
        start(m_server, {QStringLiteral("sway"), QStringLiteral("-c"), config},
              {{QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless")},
               {QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1")},
               {QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman")}});
    }
    return waitForStarted();
}

// The common end of start() and startKiosk(): on failure it builds the error from the compositor's
// own log, which prepare() directed to server.log.
bool WaylandServer::waitForStarted()
{
    if (waitForSockets())
        return true;
    QFile log(m_runtime.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    // The log's end goes into the failure: a host that crashes at start says why there.
    QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // Keeps the last 20 lines: of 50 lines it drops 30, and of 5 it drops none, as qMax turns the
    // negative start into 0.
    lines = lines.mid(qMax(0, lines.size() - 20));
    const char *name = m_compositor == Compositor::Sway     ? "sway"
                       : m_compositor == Compositor::KWin   ? "KWin"
                       : m_compositor == Compositor::Weston ? "weston"
                       : m_compositor == Compositor::Mutter ? "mutter"
                       : m_compositor == Compositor::GnomeShell ? "gnome-shell"
                                                            : "cage";
    m_error = QStringLiteral("%1 did not start; its log ends:\n%2")
                  .arg(QLatin1String(name), QString::fromLocal8Bit(lines.join('\n')));
    return false;
}

// The compositor is up once its socket (and sway's IPC socket) exist and it answers.
bool WaylandServer::waitForSockets()
{
    // Polls the runtime folder for up to 20 seconds. A compositor that ends early ends the loop
    // too, so a crash at start is reported without waiting out the time.
    QElapsedTimer waited;
    waited.start();
    const QDir runtime(m_runtime.path());
    while (waited.elapsed() < 20000 && m_server.state() != QProcess::NotRunning) {
        // Sockets are listed under QDir::System, not among plain files. The expression then keeps
        // names such as "wayland-1" and drops longer ones that the wildcard also takes.
        const QStringList displays = runtime.entryList({QStringLiteral("wayland-*")}, QDir::System)
                                         .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        const QStringList sockets = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        // Apart from sway, the display's socket alone counts as up, and the first name found
        // becomes the WAYLAND_DISPLAY of later clients.
        if (!displays.isEmpty() && m_compositor != Compositor::Sway) {
            m_display = displays.first();
            return true;
        }
        // Both members are set before the question is asked, because swaymsg finds sway through
        // the SWAYSOCK that asUser() takes from m_socket. An answer without HEADLESS-1 means that
        // the output is not there yet, and the loop tries again.
        if (!displays.isEmpty() && !sockets.isEmpty()) {
            m_display = displays.first();
            m_socket = runtime.filePath(sockets.first());
            if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}).contains("HEADLESS-1"))
                return true;
        }
        // The test may serve on the session's bus what the compositor asks while it starts.
        QTest::qWait(50);
    }
    return false;
}

// The copy keeps the file's own name, so a second program of the same name replaces the first. The
// result is empty when the copying fails.
QString WaylandServer::copyProgram(const QString &path) const
{
    const QString copy = QDir(m_programs.path()).filePath(QFileInfo(path).fileName());
    // QFile::copy() does not overwrite, so an earlier copy has to go first.
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return QString();
    // A copy takes over the permissions of its source, which may shut out the session's user;
    // these let others read and run it.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    return copy;
}

// Builds the whole command line: setpriv when the test is root, then env with a fresh environment,
// then the command. As root it begins "setpriv --reuid=... --regid=... --clear-groups env -i
// PATH=...".
QStringList WaylandServer::asUser(const QStringList &command, const QMap<QString, QString> &extra) const
{
    QStringList line;
    if (geteuid() == 0)
        line << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(sessionUser())
             << QStringLiteral("--regid=%1").arg(sessionGroup()) << QStringLiteral("--clear-groups");
    // With -i nothing of the test's own environment gets through, such as the display or bus of
    // the desktop it runs on. What a client needs must therefore stand here or in extra.
    line << QStringLiteral("env") << QStringLiteral("-i") << QStringLiteral("PATH=/usr/bin:/bin")
         << QStringLiteral("HOME=%1").arg(m_runtime.path()) << QStringLiteral("XDG_RUNTIME_DIR=%1").arg(m_runtime.path())
         << QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1");
    // These three are added once they are known, so a process started earlier, like the bus
    // itself, runs without them.
    if (!m_display.isEmpty())
        line << QStringLiteral("WAYLAND_DISPLAY=%1").arg(m_display);
    if (!m_socket.isEmpty())
        line << QStringLiteral("SWAYSOCK=%1").arg(m_socket);
    if (!m_busAddress.isEmpty())
        line << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=%1").arg(m_busAddress);
    // env applies assignments in order, so an extra variable overrides one of the same name above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        line << QStringLiteral("%1=%2").arg(it.key(), it.value());
    return line + command;
}

bool WaylandServer::startSideBySide(const QSize &output, int outputs)
{
    if (!start(output))
        return false;
    // The first output is there from start(). With a width of 1280, i = 1 places HEADLESS-2 at x =
    // 1280 and i = 2 places HEADLESS-3 at x = 2560.
    for (int i = 1; i < outputs; ++i) {
        const QString name = QStringLiteral("HEADLESS-%1").arg(i + 1);
        if (!addOutput(name, QRect(QPoint(i * output.width(), 0), output))) {
            m_error = QStringLiteral("sway did not place %1 beside the others").arg(name);
            return false;
        }
    }
    return true;
}

// create_output takes no name: sway numbers its headless outputs itself, so the given name must be
// the one that comes next. The result rests on what sway reports afterwards, not on the answers to
// the two commands.
bool WaylandServer::addOutput(const QString &name, const QRect &place) const
{
    swaymsg({QStringLiteral("create_output")});
    swaymsg({QStringLiteral("output"), name, QStringLiteral("resolution"),
             QStringLiteral("%1x%2").arg(place.width()).arg(place.height()), QStringLiteral("position"),
             QString::number(place.x()), QString::number(place.y())});
    // An answer that is not JSON gives an empty array, and so false.
    const QJsonArray outputs = QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}))
                                   .array();
    for (const QJsonValue &output : outputs) {
        const QJsonObject rect = output.toObject().value(QStringLiteral("rect")).toObject();
        if (output.toObject().value(QStringLiteral("name")).toString() == name)
            return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                         rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt())
                == place;
    }
    return false;
}

// Walks sway's tree with a list used as a stack, and returns the first visible node of that name.
// With several of one title, the order of the walk decides.
QRect WaylandServer::visibleWindow(const QString &title) const
{
    // Without a valid answer the list holds one empty object, which has no name and no children,
    // so the walk ends with a null rectangle.
    QList<QJsonObject> nodes{QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")})).object()};
    while (!nodes.isEmpty()) {
        const QJsonObject node = nodes.takeLast();
        if (node.value(QStringLiteral("name")).toString() == title && node.value(QStringLiteral("visible")).toBool()) {
            const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
            return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                         rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
        }
        // sway lists floating windows apart from the tiled ones, so both lists must be followed.
        for (const char *children : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
                nodes.append(child.toObject());
    }
    return QRect();
}

// The exit code is dropped, so callers judge by the text. After a timeout it is empty, which the
// JSON readers take as no data.
QByteArray WaylandServer::swaymsg(const QStringList &arguments) const
{
    QByteArray output;
    run(QStringList{QStringLiteral("swaymsg")} + arguments, &output);
    return output;
}

// Blocks without running the test's event loop, so D-Bus objects that the test serves from that
// loop get no calls answered meanwhile. The output is left untouched after a timeout.
int WaylandServer::run(const QStringList &command, QByteArray *output, int timeout) const
{
    QProcess process;
    process.setWorkingDirectory(m_runtime.path()); // where weston-screenshooter writes
    const QStringList line = asUser(command);
    process.start(line.first(), line.mid(1));
    // A program that cannot be started fails this wait as well and gives -1. A command that env
    // cannot find gives env's own exit code instead.
    if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Returns without waiting for the program. Channels and output files must be set on the process
// before this call, and the caller keeps the process and ends it.
void WaylandServer::start(QProcess &process, const QStringList &command, const QMap<QString, QString> &extra) const
{
    const QStringList line = asUser(command, extra);
    process.start(line.first(), line.mid(1));
}

// Passes KWin the writing end of a pipe, reads the raw pixels from the other end, and builds the
// image from the size, stride and format in the reply. Any failure gives a null image.
QImage WaylandServer::kwinScreenshot() const
{
    // The address in the connection's name keeps the servers of one test process apart; a later
    // screenshot from the same server finds its connection again under that name.
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, QStringLiteral("kwin ") + m_busAddress);
    int pipeEnds[2];
    if (!bus.isConnected() || pipe2(pipeEnds, O_CLOEXEC) != 0)
        return QImage();
    QDBusMessage reply;
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                                                           QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                                           QStringLiteral("org.kde.KWin.ScreenShot2"),
                                                           QStringLiteral("CaptureWorkspace"));
        call << QVariantMap{{QStringLiteral("native-resolution"), true}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(pipeEnds[1]));
        reply = bus.call(call, QDBus::Block, 20000);
    } // the message's copy of the writing end closed with it: the pipe can end
    // The test's own writing end has to go as well: read() reports the end of the pipe only when
    // no writing end is open, and the loop below would otherwise wait for ever.
    close(pipeEnds[1]);
    // KWin answers first and then writes the pixels, in a thread of its own.
    QByteArray pixels;
    // After an error reply nothing is read. Otherwise the pipe is emptied to its end, since it
    // holds far less than a picture and KWin's writing stalls while it is full.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        char chunk[65536];
        ssize_t got;
        while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
            pixels.append(chunk, int(got));
    }
    close(pipeEnds[0]);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QImage();
    const QVariantMap about = qdbus_cast<QVariantMap>(reply.arguments().first());
    const int width = about.value(QStringLiteral("width")).toInt();
    const int height = about.value(QStringLiteral("height")).toInt();
    const int stride = about.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(about.value(QStringLiteral("format")).toInt());
    // The buffer must cover all the rows before QImage reads from it: a stride of 5120 and a
    // height of 720 need 3686400 bytes.
    if (width <= 0 || height <= 0 || pixels.size() < stride * height)
        return QImage();
    // This QImage merely points into pixels, which goes at the return. copy() gives the result its
    // own memory, even where the format is RGB32 already and the conversion would change nothing.
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride, format)
        .copy()
        .convertToFormat(QImage::Format_RGB32);
}

// Picks the tool by compositor and brings the picture to RGB32, so that tests compare pixels in
// one format. The name of an output counts in the grim branch alone.
QImage WaylandServer::screenshot(const QString &output) const
{
    if (m_compositor == Compositor::KWin)
        return kwinScreenshot();
    if (m_compositor == Compositor::Weston) {
        // run() works in the runtime folder, so the picture lands there under a name of the tool's
        // choosing. Older pictures are removed first, which makes the first match afterwards the
        // new one.
        QDir folder(m_runtime.path());
        for (const QString &old : folder.entryList({QStringLiteral("wayland-screenshot-*.png")}))
            folder.remove(old);
        // It waits for the output's next frame, which a still output may not draw.
        if (run({QStringLiteral("weston-screenshooter")}, nullptr, 5000) != 0)
            return QImage();
        const QStringList shots = folder.entryList({QStringLiteral("wayland-screenshot-*.png")});
        return shots.isEmpty() ? QImage() : QImage(folder.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    }
    QStringList command{QStringLiteral("grim"), QStringLiteral("-t"), QStringLiteral("png")};
    if (!output.isEmpty())
        command << QStringLiteral("-o") << output;
    // The dash sends the PNG to standard output, where run() collects it; no file has to be shared
    // with the session's user.
    command << QStringLiteral("-");
    QByteArray png;
    if (run(command, &png) != 0)
        return QImage();
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}
