// The saver after idle (--on-idle): a watcher that starts the saver as a
// process of its own once the session has been idle for the delay, under
// GNOME's compositor (mutter, headless: its idle monitor, its inhibits, its
// full-screen windows) and on a bare X server (the screen saver extension's
// idle time). Input comes through mutter's remote desktop and XTEST; the
// saver's picture is read back from what the host shows.

#include "support/hosts/MutterSession.h"
#include "support/pictures/PictureMeasures.h"
#include "support/Processes.h"
#include "support/hosts/SystemServices.h"
#include "support/hosts/XServer.h"

#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <csignal>

namespace {

const QSize monitorSize(1024, 768);
const QSize xScreenSize(640, 480);
const QSize kwinOutputSize(640, 360);
const int patience = 60000;
const int delaySeconds = 2;
const int keyA = 30; // KEY_A
const uint idleInhibit = 8; // the session manager's flag for idle

} // namespace

class TestOnIdle : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void idleStartsSaverAgain_data();
    void idleStartsSaverAgain();
    void holdsOffWhileInhibited_data();
    void holdsOffWhileInhibited();
    void lockEndsSaver();
    void signalEndsAll_data();
    void signalEndsAll();

private:
    // The host for a row: "mutter", "kwin" or "x11"; the row fails when it does not start.
    void startHost(const QString &host);
    // The watcher on the host, with the delay of the cases.
    void startWatcher(QProcess &process, QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);
    QImage screenshot();
    bool pressKey();
    bool saverShows();
    // The one saver the watcher runs, once it runs; 0 when none came in time.
    qint64 waitForSaver();

    QString m_host;
    QScopedPointer<MutterSession> m_mutter;
    QScopedPointer<XServer> m_x;
    QScopedPointer<WaylandServer> m_kwin;
    QScopedPointer<QTemporaryDir> m_runtime; // X11: the session's runtime folder
    QScopedPointer<QProcess> m_watcher;
};

void TestOnIdle::cleanup()
{
    if (m_watcher && m_watcher->state() != QProcess::NotRunning) {
        const QList<qint64> savers = Processes::childrenOf(m_watcher->processId());
        m_watcher->kill();
        m_watcher->waitForFinished();
        for (qint64 saver : savers)
            ::kill(pid_t(saver), SIGKILL);
    }
    m_watcher.reset();
    m_mutter.reset();
    m_x.reset();
    m_kwin.reset();
    m_runtime.reset();
}

void TestOnIdle::startHost(const QString &host)
{
    m_host = host;
    if (host == QLatin1String("mutter")) {
        QScopedPointer<MutterSession> mutter(new MutterSession);
        QVERIFY2(mutter->start(monitorSize), qPrintable(mutter->error()));
        m_mutter.swap(mutter);
        return;
    }
    if (host == QLatin1String("kwin")) {
        QScopedPointer<WaylandServer> kwin(new WaylandServer(WaylandServer::Compositor::KWin));
        QVERIFY2(kwin->start(kwinOutputSize), qPrintable(kwin->error()));
        m_kwin.swap(kwin);
        return;
    }
    QScopedPointer<XServer> x(new XServer);
    QVERIFY(x->startXvfb({QStringLiteral("%1x%2x24").arg(xScreenSize.width()).arg(xScreenSize.height())}));
    m_x.swap(x);
    m_runtime.reset(new QTemporaryDir);
    QVERIFY(QFile::setPermissions(m_runtime->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestOnIdle::startWatcher(QProcess &process, QProcess::ProcessChannelMode channels)
{
    const QStringList arguments{QStringLiteral("--on-idle"), QStringLiteral("--after"), QString::number(delaySeconds)};
    process.setProcessChannelMode(channels);
    if (m_mutter) {
        const QString program = m_mutter->server().copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
        QVERIFY(!program.isEmpty());
        // Its system bus is mutter's, where a test may serve the login manager.
        m_mutter->server().start(process, QStringList{program} + arguments,
                                 {{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_mutter->server().busAddress()}});
    } else if (m_kwin) {
        const QString program = m_kwin->copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
        QVERIFY(!program.isEmpty());
        m_kwin->start(process, QStringList{program} + arguments);
    } else {
        QProcessEnvironment environment = m_x->environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No GNOME here: no session bus to find its monitor on.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_MOVING_EXECUTABLE), arguments);
    }
    QVERIFY(process.waitForStarted());
}

QImage TestOnIdle::screenshot()
{
    if (m_kwin)
        return m_kwin->screenshot();
    return m_mutter ? m_mutter->screenshot() : m_x->screenshot();
}

bool TestOnIdle::pressKey()
{
    if (m_mutter)
        return m_mutter->pressKey(keyA);
    if (m_kwin) {
        QProcess input;
        m_kwin->start(input, {m_kwin->copyProgram(QStringLiteral(CORVANE_VIRTUAL_INPUT_EXECUTABLE))});
        input.write(QStringLiteral("key %1\n").arg(keyA).toLatin1());
        input.closeWriteChannel();
        return input.waitForFinished(patience) && input.readAllStandardOutput().contains("done");
    }
    return m_x->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")}) == 0;
}

bool TestOnIdle::saverShows()
{
    const QImage shot = screenshot();
    const QSize size = m_kwin ? kwinOutputSize : m_mutter ? monitorSize : xScreenSize;
    return shot.size() == size && PictureMeasures::movingFixtureCovers(shot, {QRect(QPoint(0, 0), size)});
}

qint64 TestOnIdle::waitForSaver()
{
    QList<qint64> savers;
    // The answer is the list found: none, or more than one, is 0.
    static_cast<void>(QTest::qWaitFor(
        [&] { return !(savers = Processes::childrenOf(m_watcher->processId())).isEmpty(); }, patience));
    return savers.size() == 1 ? savers.first() : 0;
}

void TestOnIdle::idleStartsSaverAgain_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("GNOME's idle monitor") << "mutter";
    QTest::newRow("X server's idle time") << "x11";
    QTest::newRow("KWin's idle notifications") << "kwin";
}

// Idle: the saver covers the screen. A key ends it; the watcher stays, and
// the next idle stretch, as long as the delay, brings the saver back.
void TestOnIdle::idleStartsSaverAgain()
{
    QFETCH(QString, host);
    startHost(host);
    if (!m_mutter && !m_x && !m_kwin)
        return;
    m_watcher.reset(new QProcess);
    startWatcher(*m_watcher);
    QElapsedTimer sinceKey;
    for (int round = 1; round <= 2; ++round) {
        const qint64 saver = waitForSaver();
        QVERIFY2(saver != 0, qPrintable(QStringLiteral("no saver in round %1").arg(round)));
        // Timers and replies may run early by a little, never by much.
        if (sinceKey.isValid())
            QVERIFY2(sinceKey.elapsed() >= delaySeconds * 1000 - 250,
                     qPrintable(QStringLiteral("the saver came back %1 ms after the key").arg(sinceKey.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(saverShows(), patience);
        QVERIFY(pressKey());
        sinceKey.start();
        QTRY_VERIFY2_WITH_TIMEOUT(!Processes::exists(saver), "one key did not end the saver", patience);
        QCOMPARE(m_watcher->state(), QProcess::Running);
    }
}

void TestOnIdle::holdsOffWhileInhibited_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("a player's inhibit (GNOME)") << "mutter";
    QTest::newRow("the X server's saver suspended") << "x11";
}

// A player that holds idle off across the delay, and twice that: no saver.
// Once it lets go, the saver comes after the delay.
void TestOnIdle::holdsOffWhileInhibited()
{
    QFETCH(QString, host);
    startHost(host);
    if (!m_mutter && !m_x && !m_kwin)
        return;
    uint cookie = 0;
    Display *player = nullptr;
    // Idle from the start: the time the session has been idle counts.
    std::function<qint64()> idleTime;
    if (m_mutter) {
        cookie = m_mutter->inhibit(idleInhibit);
        idleTime = [this] { return m_mutter->idleTime(); };
    } else {
        player = XOpenDisplay(qPrintable(m_x->display()));
        QVERIFY(player);
        XScreenSaverSuspend(player, True);
        XSync(player, False);
        idleTime = [player] {
            XScreenSaverInfo *info = XScreenSaverAllocInfo();
            XScreenSaverQueryInfo(player, DefaultRootWindow(player), info);
            const qint64 idle = qint64(info->idle);
            XFree(info);
            return idle;
        };
    }
    m_watcher.reset(new QProcess);
    startWatcher(*m_watcher);
    const qint64 heldFor = 3 * delaySeconds * 1000;
    bool saverCame = false;
    // Checked below: the session stayed idle that long, and no saver came meanwhile.
    static_cast<void>(QTest::qWaitFor([&] {
        saverCame = saverCame || !Processes::childrenOf(m_watcher->processId()).isEmpty();
        return idleTime() >= heldFor;
    }, patience));
    QVERIFY2(idleTime() >= heldFor, "the session did not stay idle");
    QVERIFY2(!saverCame, "a saver started while idle was held off");
    QVERIFY(!saverShows());

    if (m_mutter)
        m_mutter->uninhibit(cookie);
    else
        XCloseDisplay(player);
    QVERIFY(waitForSaver() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(saverShows(), patience);
}

// The session locks while the saver runs: the saver ends, the watcher stays.
void TestOnIdle::lockEndsSaver()
{
    startHost(QStringLiteral("mutter"));
    if (!m_mutter)
        return;
    SystemServices login;
    QVERIFY(m_mutter->serveLogin(login));
    m_watcher.reset(new QProcess);
    startWatcher(*m_watcher);
    const qint64 saver = waitForSaver();
    QVERIFY(saver != 0);
    QTRY_VERIFY_WITH_TIMEOUT(saverShows(), patience);
    login.setLocked(true);
    QTRY_VERIFY_WITH_TIMEOUT(!Processes::exists(saver), patience);
    QCOMPARE(m_watcher->state(), QProcess::Running);
}

void TestOnIdle::signalEndsAll_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM, GNOME") << "mutter" << SIGTERM;
    QTest::newRow("SIGINT, X11") << "x11" << SIGINT;
}

// With a saver running: a second watcher says one runs and ends with status
// 1; a signal ends the watcher with status 0, and its saver with it.
void TestOnIdle::signalEndsAll()
{
    QFETCH(QString, host);
    QFETCH(int, signal);
    startHost(host);
    if (!m_mutter && !m_x && !m_kwin)
        return;
    m_watcher.reset(new QProcess);
    startWatcher(*m_watcher);
    const qint64 saver = waitForSaver();
    QVERIFY(saver != 0);

    QProcess second;
    startWatcher(second, QProcess::SeparateChannels);
    QVERIFY(second.waitForFinished(patience));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("already running"));

    ::kill(pid_t(m_watcher->processId()), signal);
    QVERIFY(m_watcher->waitForFinished(patience));
    QCOMPARE(m_watcher->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_watcher->exitCode(), 0);
    QVERIFY(!Processes::exists(saver));
}

QTEST_GUILESS_MAIN(TestOnIdle)
#include "tst_onidle.moc"
