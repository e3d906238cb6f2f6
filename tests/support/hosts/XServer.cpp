/*
 * Runs an X server of the test's own, Xvfb or Xorg with the dummy driver, and the X tools that
 * query it. Both starters build a shell command for start(), which waits for the display number
 * that the server picks. environment() turns that number into DISPLAY for the window manager,
 * run() and, through run(), the window search, monitor layout and screenshots, so a server must be
 * up before any of these.
 */
#include "XServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

// The automatic adding of input and graphics devices is off, so the server leaves the machine's
// own alone. The 2048 x 1024 desktop at 4 bytes a pixel takes 8 MiB, well within the 64 MiB of
// VideoRam.
const char xorgConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "mon"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "mon"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 1024
  EndSubSection
EndSection
)";

}

XServer::XServer() = default;

XServer::~XServer()
{
    // The window manager is a client of the server, so it ends first, while its display still
    // answers.
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(2000);
        }
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(2000);
        }
    }
}

bool XServer::startXvfb(const QStringList &screens)
{
    // With exec the server replaces the shell, so signals to m_server reach the server itself.
    // -displayfd lets it choose a free display and write the number to descriptor 3. -noreset
    // keeps its state when the last client leaves, as happens between two runs of a tool. A first
    // screen "800x600x24" adds " -screen 0 800x600x24".
    QString command = QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -noreset");
    for (int i = 0; i < screens.size(); ++i)
        command += QStringLiteral(" -screen %1 %2").arg(i).arg(screens.at(i));
    return start(command);
}

bool XServer::startWindowManager()
{
    if (m_windowManager.state() == QProcess::Running)
        return true;
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
        m_error = QStringLiteral("openbox is not installed");
        return false;
    }
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.setStandardOutputFile(m_dir.filePath(QStringLiteral("openbox.out")));
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // Up once the root names its check window, as every EWMH manager does.
    const bool up = QTest::qWaitFor(
        [&] {
            // xprop also exits with 0 when the property is missing, so the text has to be checked
            // too. If openbox has ended, the state test spares the call, but the wait still runs
            // to its limit.
            QByteArray said;
            return m_windowManager.state() == QProcess::Running
                && run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                       &said)
                == 0
                && said.contains("window id");
        },
        20000);
    if (!up)
        m_error = QStringLiteral("openbox did not start");
    return up;
}

bool XServer::startXorgDummy()
{
    const QString config = m_dir.filePath(QStringLiteral("xorg.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xorgConfig);
    file.close();
    // The last two options keep Xorg from switching the machine's virtual terminal.
    return start(QStringLiteral("exec Xorg -displayfd 3 -config '%1' -logfile '%2' -noreset -nolisten tcp "
                                "-novtswitch -sharevts")
                     .arg(config, m_dir.filePath(QStringLiteral("xorg.log"))));
}

// Empty when both the server and the driver's module are found; otherwise a reason that a test can
// give for skipping.
QString XServer::xorgDummyMissing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xorg")).isEmpty()
        || !QFile::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")))
        return QStringLiteral("Xorg with the dummy driver is not installed (xserver-xorg-core, xserver-xorg-video-dummy)");
    return QString();
}

// Lays the dummy outputs out with xrandr and returns their places, or an empty list when a step
// fails. "800x600+1024+0" as the second entry puts DUMMY1 at (1024, 0) with 800 x 600.
QVector<QRect> XServer::placeMonitors(const QStringList &monitors) const
{
    static const QRegularExpression form(QStringLiteral("^((\\d+)x(\\d+))\\+(\\d+)\\+(\\d+)$"));
    QStringList arguments;
    QVector<QRect> placed;
    QRect desktop;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRegularExpressionMatch parts = form.match(monitors.at(i));
        if (!parts.hasMatch())
            return {};
        const QString output = QStringLiteral("DUMMY%1").arg(i);
        const QString mode = parts.captured(1);
        // --addmode attaches a mode that the server knows already; a size it has no mode for fails
        // here.
        if (run(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output, mode}) != 0)
            return {};
        arguments << QStringLiteral("--output") << output << QStringLiteral("--mode") << mode << QStringLiteral("--pos")
                  << QStringLiteral("%1x%2").arg(parts.captured(4), parts.captured(5));
        if (i == 0)
            arguments << QStringLiteral("--primary");
        placed.append(QRect(parts.captured(4).toInt(), parts.captured(5).toInt(), parts.captured(2).toInt(),
                            parts.captured(3).toInt()));
        desktop |= placed.last();
    }
    // QRect::right() is the last column inside, hence the + 1. 1024x768+0+0 beside 800x600+1024+0
    // has right() 1823 and bottom() 767, which gives 1824x768.
    arguments << QStringLiteral("--fb") << QStringLiteral("%1x%2").arg(desktop.right() + 1).arg(desktop.bottom() + 1);
    if (run(QStringLiteral("xrandr"), arguments) != 0)
        return {};
    // The layout is read back, as the count of monitors shows whether the server took it.
    QByteArray listed;
    run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}, &listed);
    if (!listed.startsWith(QStringLiteral("Monitors: %1").arg(monitors.size()).toLatin1()))
        return {};
    return placed;
}

bool XServer::start(const QString &command)
{
    const QString displayFile = m_dir.filePath(QStringLiteral("display"));
    // The server's chatter (and its noise on shutdown) stays out of the test log.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.out")));
    // The shell gets the file's path as $0 and opens it as descriptor 3, which the server inherits
    // through exec.
    m_server.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + QStringLiteral(" 3>\"$0\""), displayFile});
    if (!m_server.waitForStarted(5000))
        return false;

    QElapsedTimer waited;
    waited.start();
    // The shell creates the file empty before the server writes to it, so an empty file means to
    // go on waiting. "7" in it makes the display ":7". A server that ends early ends the loop.
    while (waited.elapsed() < 20000 && m_server.state() == QProcess::Running) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray number = file.readAll().trimmed();
            if (!number.isEmpty()) {
                m_display = QStringLiteral(":") + QString::fromLatin1(number);
                return true;
            }
        }
        QThread::msleep(50);
    }
    return false;
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // The user's authority file belongs to another display, so clients here go without it.
    environment.remove(QStringLiteral("XAUTHORITY"));
    return environment;
}

int XServer::run(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Searches at least once, even with a timeout of 0. Of several matches it returns the first id
// that xdotool prints, and an empty string when none turned up in time.
QString XServer::findWindow(const QStringList &search, int timeout) const
{
    QElapsedTimer waited;
    waited.start();
    do {
        QByteArray found;
        if (run(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + search, &found) == 0
            && !found.trimmed().isEmpty())
            return QString::fromLatin1(found.split('\n').first());
        QTest::qWait(100);
    } while (waited.elapsed() < timeout);
    return QString();
}

QImage XServer::screenshot(int screen) const
{
    QByteArray png;
    // The screen's number follows the display's: screen 1 of ":7" is ":7.1".
    const QString display = QStringLiteral("%1.%2").arg(m_display).arg(screen);
    if (run(QStringLiteral("import"), {QStringLiteral("-display"), display, QStringLiteral("-window"),
                                       QStringLiteral("root"), QStringLiteral("png:-")}, &png) != 0)
        return QImage();
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}
