// The saver through the night, as the real program runs it (and the hack,
// as a daemon runs it): on Xvfb with the server's own blanking, and under GNOME's compositor (mutter,
// headless) with its displays in power save and a stand-in shell shield.
// While no one can see it, it presents no frame and uses next to no CPU;
// once a display is back it draws again, at the moment its clock has run
// to; a key while dark ends it. It holds no display awake: mutter's idle
// time grows while it shows. Under GNOME's shell, which starts with its
// overview open, the saver of the idle watcher covers the screen and a key
// ends it. Frames are counted from the stats lines on stderr.

#include "support/pictures/FrameWatch.h"
#include "support/hosts/MutterSession.h"
#include "support/pictures/PictureMeasures.h"
#include "support/Processes.h"
#include "support/hosts/SystemServices.h"
#include "support/hosts/XServer.h"

#include <QtTest>

#include <csignal>

namespace {

const QSize xScreenSize(640, 480);
const QSize monitorSize(1024, 768);
const int patience = 60000;
// No stats line for this long: no frame for at least a second and a half.
const int quietMilliseconds = 2500;
// A display back is drawn on within a second; the first stats line may take
// a moment more on a loaded machine.
const int wakeMilliseconds = 2500;
const int keyA = 30; // KEY_A
const int idleDelaySeconds = 2;

} // namespace

class TestAsleep : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void x11_data();
    void x11();
    void gnome_data();
    void gnome();
    void coversGnomeOverview();

private:
    // Headless mutter, or GNOME's shell on it: skipped where not installed,
    // failed where installed and not started.
    void startGnome(bool shell);
    // Frames stop for good: a quiet span, then a second one in which the
    // process uses under 5 % of a core and presents nothing.
    void expectAsleep(FrameWatch &frames);
    // The display back: frames again within the deadline, and the flight
    // where it would have been. Or a key: the saver ends.
    void expectWakeOrEnd(FrameWatch &frames, const QString &end, const std::function<bool()> &wake,
                         const std::function<bool()> &key);

    QScopedPointer<QProcess> m_saver;
    QScopedPointer<QProcess> m_watcher;
    QScopedPointer<XServer> m_x;
    QScopedPointer<MutterSession> m_mutter;
    QScopedPointer<SystemServices> m_services;
    QScopedPointer<QTemporaryDir> m_noBus;
};

void TestAsleep::cleanup()
{
    for (QScopedPointer<QProcess> *process : {&m_saver, &m_watcher}) {
        if (*process && (*process)->state() != QProcess::NotRunning) {
            const QList<qint64> savers = Processes::childrenOf((*process)->processId());
            (*process)->kill();
            (*process)->waitForFinished();
            for (qint64 saver : savers)
                ::kill(pid_t(saver), SIGKILL);
        }
        process->reset();
    }
    m_services.reset();
    m_mutter.reset();
    m_x.reset();
    m_noBus.reset();
}

void TestAsleep::startGnome(bool shell)
{
    const QString compositor = shell ? QStringLiteral("gnome-shell") : QStringLiteral("mutter");
    if (QStandardPaths::findExecutable(compositor).isEmpty())
        QSKIP(qPrintable(compositor + QStringLiteral(" is not installed")));
    QScopedPointer<MutterSession> session(new MutterSession(shell));
    QVERIFY2(session->start(monitorSize), qPrintable(session->error()));
    m_mutter.swap(session);
}

void TestAsleep::expectAsleep(FrameWatch &frames)
{
    QVERIFY2(frames.waitForQuiet(0, quietMilliseconds), "frames went on");
    const long long before = frames.frames(0);
    const double cpu = cpuSeconds(m_saver->processId());
    QElapsedTimer span;
    span.start();
    QVERIFY2(frames.waitForQuiet(0, quietMilliseconds), "frames went on");
    const double share = (cpuSeconds(m_saver->processId()) - cpu) / (span.elapsed() / 1000.0);
    QCOMPARE(frames.frames(0), before);
    QVERIFY2(share < 0.05, qPrintable(QStringLiteral("asleep, yet %1 % of a core").arg(share * 100, 0, 'f', 1)));
}

void TestAsleep::expectWakeOrEnd(FrameWatch &frames, const QString &end, const std::function<bool()> &wake,
                                 const std::function<bool()> &key)
{
    if (end == QLatin1String("key")) {
        QVERIFY(key());
        QVERIFY2(m_saver->waitForFinished(patience), "a key did not end the sleeping saver");
        QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
        return;
    }
    const double seconds = frames.seconds(0);
    QElapsedTimer dark;
    dark.start();
    QVERIFY(wake());
    QElapsedTimer back;
    back.start();
    QVERIFY2(frames.waitForFrames(0, 1, wakeMilliseconds),
             qPrintable(QStringLiteral("no frame %1 ms after the display came back").arg(back.elapsed())));
    QVERIFY2(frames.waitForFrames(0, 3), "it did not go on drawing");
    // The clock ran on while it slept.
    QVERIFY2(frames.seconds(0) - seconds >= dark.elapsed() / 1000.0 - 1.0,
             qPrintable(QStringLiteral("%1 s of flight over %2 s").arg(frames.seconds(0) - seconds)
                            .arg(dark.elapsed() / 1000.0)));
}

void TestAsleep::x11_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("end");
    const QStringList saver{QStringLiteral("/s")};
    QTest::newRow("saver, the server's screen saver, then reset") << saver << "wake";
    QTest::newRow("saver, the server's screen saver, then a key") << saver << "key";
    // The daemon ends a hack; it only has to sleep and wake.
    QTest::newRow("hack on the root window, the server's screen saver, then reset")
        << QStringList{QStringLiteral("--root")} << "wake";
    // DPMS is not among the rows: neither Xvfb nor Xorg's dummy driver
    // offers the extension, so no server here can turn its monitors off.
}

void TestAsleep::x11()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, end);
    m_x.reset(new XServer);
    QVERIFY(m_x->startXvfb({QStringLiteral("%1x%2x24").arg(xScreenSize.width()).arg(xScreenSize.height())}));
    m_noBus.reset(new QTemporaryDir);
    QProcessEnvironment environment = m_x->environment();
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_noBus->filePath(QStringLiteral("none")));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_saver.reset(new QProcess);
    m_saver->setProcessEnvironment(environment);
    m_saver->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_saver->start(QStringLiteral(CORVANE_MOVING_EXECUTABLE), arguments);
    QVERIFY(m_saver->waitForStarted());
    FrameWatch frames(*m_saver);
    QVERIFY(frames.waitForFrames(0, 5));

    const auto xset = [this](const QStringList &arguments) {
        return m_x->run(QStringLiteral("xset"), arguments) == 0;
    };
    QVERIFY(xset({"s", "activate"}));
    expectAsleep(frames);
    if (QTest::currentTestFailed())
        return;
    expectWakeOrEnd(
        frames, end, [&] { return xset({"s", "reset"}); },
        [this] { return m_x->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")}) == 0; });
}

void TestAsleep::gnome_data()
{
    QTest::addColumn<QString>("dark");
    QTest::addColumn<QString>("end");
    QTest::newRow("mutter's power save 3, then 0") << "power save" << "wake";
    QTest::newRow("mutter's power save 3, then a key") << "power save" << "key";
    QTest::newRow("the shell's shield up, then down") << "shield" << "wake";
    QTest::newRow("the shell's shield up, then a key") << "shield" << "key";
}

void TestAsleep::gnome()
{
    QFETCH(QString, dark);
    QFETCH(QString, end);
    startGnome(false);
    if (!m_mutter)
        return;
    // The shield and the login manager, stood in on the session's bus.
    m_services.reset(new SystemServices);
    QVERIFY(m_mutter->serveLogin(*m_services));
    QVERIFY(m_services->serveShield());

    const QString program = m_mutter->server().copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    QVERIFY(!program.isEmpty());
    m_saver.reset(new QProcess);
    m_saver->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_mutter->server().start(*m_saver, {program, QStringLiteral("/s")},
                             {{QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1")},
                              {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_mutter->server().busAddress()}});
    QVERIFY(m_saver->waitForStarted());
    FrameWatch frames(*m_saver);
    QVERIFY(frames.waitForFrames(0, 3));

    // It holds nothing awake: while it shows, the session's idle time grows.
    const qint64 idleBefore = m_mutter->idleTime();
    QElapsedTimer shown;
    shown.start();
    QVERIFY(frames.waitForFrames(0, 5));
    const qint64 idleAfter = m_mutter->idleTime();
    QVERIFY2(idleBefore >= 0 && idleAfter - idleBefore >= shown.elapsed() - 500,
             qPrintable(QStringLiteral("idle %1 ms, then %2 ms, %3 ms later")
                            .arg(idleBefore)
                            .arg(idleAfter)
                            .arg(shown.elapsed())));

    if (dark == QLatin1String("power save"))
        QVERIFY(m_mutter->setPowerSaveMode(3));
    else
        m_services->setShieldActive(true);
    expectAsleep(frames);
    if (QTest::currentTestFailed())
        return;
    expectWakeOrEnd(
        frames, end,
        [&] {
            if (dark == QLatin1String("power save"))
                return m_mutter->setPowerSaveMode(0);
            m_services->setShieldActive(false);
            return true;
        },
        [this] { return m_mutter->pressKey(keyA); });
}

// The shell shows its overview, as after login; the watcher starts the
// saver after idle, which closes the overview, covers the whole screen,
// panel included, and ends on a key.
void TestAsleep::coversGnomeOverview()
{
    startGnome(true);
    if (!m_mutter)
        return;
    // It opens once the shell has finished starting.
    QTRY_VERIFY2_WITH_TIMEOUT(m_mutter->overviewActive(), "the shell started without its overview", patience);

    const QString program = m_mutter->server().copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    QVERIFY(!program.isEmpty());
    m_watcher.reset(new QProcess);
    m_watcher->setProcessChannelMode(QProcess::ForwardedChannels);
    m_mutter->server().start(*m_watcher, {program, QStringLiteral("--on-idle"), QStringLiteral("--after"),
                                          QString::number(idleDelaySeconds)});
    QVERIFY(m_watcher->waitForStarted());
    QList<qint64> savers;
    QVERIFY2(QTest::qWaitFor([&] { return !(savers = Processes::childrenOf(m_watcher->processId())).isEmpty(); }, patience),
             "no saver came after idle");
    QCOMPARE(savers.size(), 1);

    const QRect whole(QPoint(0, 0), monitorSize);
    // The panel's ends: the shell's notices may drop into the middle of the top rows.
    const QRect topLeft(0, 0, 240, 24);
    const QRect topRight(monitorSize.width() - 240, 0, 240, 24);
    QImage shot;
    const bool covers = QTest::qWaitFor([&] {
        shot = m_mutter->screenshot();
        return shot.size() == monitorSize && PictureMeasures::movingFixtureCovers(shot, {whole})
            && PictureMeasures::movingFixtureCovers(shot, {topLeft, topRight});
    }, patience);
    if (!covers)
        shot.save(QStringLiteral("overview.png"));
    QVERIFY2(covers, qPrintable(QStringLiteral("the saver does not cover the screen (overview %1); the last picture "
                                               "is overview.png in the test's folder")
                                    .arg(m_mutter->overviewActive() ? "open" : "closed")));
    QVERIFY(m_mutter->pressKey(keyA));
    QTRY_VERIFY2_WITH_TIMEOUT(!Processes::exists(savers.first()), "a key did not end the saver", patience);
}

QTEST_GUILESS_MAIN(TestAsleep)
#include "tst_asleep.moc"
