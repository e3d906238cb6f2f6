#include "support/Checks.h"
#include "support/Files.h"
#include "support/pictures/PictureMeasures.h"
#include "support/pictures/FrameWatch.h"
#include "support/hosts/SystemServices.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QtTest>
#include <QVector3D>

#include <csignal>

// The wallpaper (--wallpaper) on X11 as a user meets it: the real program on
// Xvfb under a window manager (openbox), with windows of other clients
// opened, covered, made full screen, the session locked, GNOME's displays
// in power save or its shield up, and the plug pulled;
// its frames counted from its stats lines on stderr and its CPU time read
// from the system. Its system and session buses are the test's, where the
// test answers as the login manager, UPower, mutter and GNOME's shield.
namespace {

const QSize screenSize(640, 480);
const int patience = 30000;
// No stats line for this long: no frame for at least a second and a half.
const int quietMilliseconds = 2500;
// A window that another client shows, in the colour XWindows paints it.
const QRgb windowColour = 0xff336699;

// The moving fixture keeps green at 0.9 under the vignette and its red and
// blue add up to green / 0.9; a bare root is black.
// The moving fixture at the screen's corners: the window manager may place
// a window of the test's over the middle.
bool covered(const QImage &shot)
{
    if (shot.size() != screenSize)
        return false;
    const QRect inside = shot.rect().adjusted(0, 0, -1, -1);
    for (const QPoint &at : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        if (!PictureMeasures::showsMovingFixture(shot, at))
            return false;
    return true;
}

int pixelsOf(const QImage &shot, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixel(x, y) == colour;
    return count;
}

} // namespace

class TestWallpaperX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void withoutWindowManager();
    void underWindowsAndDeafToInput();
    void asleepWhenUnseen_data();
    void asleepWhenUnseen();
    void asleepOnBattery_data();
    void asleepOnBattery();
    void followsTextureChoice_data();
    void followsTextureChoice();
    void oneASessionEndsOnSignal_data();
    void oneASessionEndsOnSignal();

private:
    XWindowId opened(XWindowId window)
    {
        m_opened.append(window);
        return window;
    }
    void start(QProcess &process, const XServer &server, const QStringList &options = {},
               const QMap<QString, QString> &extra = {},
               const QString &program = QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    // Waits for frames to stop for good: a quiet span, then a second one in
    // which the process uses under 5 % of a core.
    void expectAsleep(QProcess &process, FrameWatch &frames);

    XServer m_server;
    SystemServices m_services;
    QScopedPointer<XWindows> m_windows;
    QList<XWindowId> m_opened; // by the cases, destroyed after each
    QTemporaryDir m_runtime; // the session's XDG_RUNTIME_DIR, where the lock lies
    QScopedPointer<QProcess> m_process;
};

void TestWallpaperX11::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner));
    QVERIFY(m_server.startXvfb({QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height())}));
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());
    QVERIFY2(m_services.start() && m_services.serveShield() && m_services.serveDisplayConfig(),
             qPrintable(m_services.error()));
}

void TestWallpaperX11::cleanup()
{
    // Windows a failed case left would cover the next case's.
    for (XWindowId window : qAsConst(m_opened))
        m_windows->destroy(window);
    m_opened.clear();
    m_server.run(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
    m_services.setLocked(false);
    m_services.setPowerSaveMode(0);
    m_services.setShieldActive(false);
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
}

void TestWallpaperX11::start(QProcess &process, const XServer &server, const QStringList &options,
                             const QMap<QString, QString> &extra, const QString &program)
{
    QProcessEnvironment environment = server.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_SESSION_ID"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_services.address());
    // GNOME's services stand in on the same bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_services.address());
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.start(program, QStringList{QStringLiteral("--wallpaper")} + options);
    QVERIFY(process.waitForStarted());
}

void TestWallpaperX11::expectAsleep(QProcess &process, FrameWatch &frames)
{
    QVERIFY2(frames.waitForQuiet(0, quietMilliseconds), "frames went on");
    const long long before = frames.frames(0);
    const double cpu = cpuSeconds(process.processId());
    QElapsedTimer span;
    span.start();
    QVERIFY2(frames.waitForQuiet(0, quietMilliseconds), "frames went on");
    const double share = (cpuSeconds(process.processId()) - cpu) / (span.elapsed() / 1000.0);
    QCOMPARE(frames.frames(0), before);
    QVERIFY2(share < 0.05, qPrintable(QStringLiteral("asleep, yet %1 % of a core").arg(share * 100, 0, 'f', 1)));
}

// With no window manager, the windows lie at the monitors' places and under
// every window, even one that was there before the wallpaper started.
void TestWallpaperX11::withoutWindowManager()
{
    const QRect place(100, 80, 200, 150);
    const XWindowId window = opened(m_windows->create(place));
    m_process.reset(new QProcess);
    start(*m_process, m_server);
    FrameWatch frames(*m_process);
    QVERIFY(frames.waitForFrames(0, 5));
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), covered(shot)), patience);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(frames.waitForFrames(0, 3));
        shot = m_server.screenshot();
        QCOMPARE(pixelsOf(shot, windowColour), place.width() * place.height());
        QVERIFY(PictureMeasures::showsMovingFixture(shot, place.topLeft() - QPoint(1, 1)));
    }
    m_windows->destroy(window);
}

// Under a window manager: under a normal window and never above it, and
// keys, buttons and moves leave it running.
void TestWallpaperX11::underWindowsAndDeafToInput()
{
    QVERIFY2(m_server.startWindowManager(), qPrintable(m_server.error()));
    m_process.reset(new QProcess);
    start(*m_process, m_server);
    FrameWatch frames(*m_process);
    QTRY_VERIFY_WITH_TIMEOUT(covered(m_server.screenshot()), patience);

    const QSize size(200, 150);
    const XWindowId window = opened(m_windows->create(QRect(QPoint(100, 80), size)));
    QTRY_COMPARE_WITH_TIMEOUT(pixelsOf(m_server.screenshot(), windowColour), size.width() * size.height(), patience);
    for (int round = 0; round < 3; ++round) {
        QVERIFY(frames.waitForFrames(0, 3));
        const QImage shot = m_server.screenshot();
        QCOMPARE(pixelsOf(shot, windowColour), size.width() * size.height());
        QVERIFY(covered(shot));
    }

    // On the wallpaper and on the window above it.
    for (const QStringList &input : {QStringList{"mousemove", "20", "400"}, QStringList{"click", "1"},
                                     QStringList{"click", "3"}, QStringList{"key", "a"},
                                     QStringList{"key", "Escape"}, QStringList{"mousemove", "150", "100"},
                                     QStringList{"click", "1"}, QStringList{"key", "space"}}) {
        QCOMPARE(m_server.run(QStringLiteral("xdotool"), input), 0);
        for (int step = 0; step < 12 && input.first() == QLatin1String("mousemove"); ++step)
            m_server.run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "7", "-3"});
    }
    QVERIFY2(frames.waitForFrames(0, 5), "the wallpaper ended or stopped");
    QCOMPARE(pixelsOf(m_server.screenshot(), windowColour), size.width() * size.height());
    m_windows->destroy(window);
}

void TestWallpaperX11::asleepWhenUnseen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("asleep");

    QTest::newRow("full-screen window") << "full screen" << true;
    QTest::newRow("window over the whole screen (a locker's)") << "unmanaged" << true;
    QTest::newRow("the server's screen saver") << "blank" << true;
    QTest::newRow("the session locked (login manager)") << "locked" << true;
    QTest::newRow("mutter's displays in power save") << "power save" << true;
    QTest::newRow("the GNOME shell's shield up") << "shield" << true;
    QTest::newRow("a window over part of it") << "part" << false;
}

// Nobody sees it: no frames, next to no CPU; seen again, it draws on where
// its clock has run to.
void TestWallpaperX11::asleepWhenUnseen()
{
    QFETCH(QString, how);
    QFETCH(bool, asleep);
    QVERIFY2(m_server.startWindowManager(), qPrintable(m_server.error()));

    m_process.reset(new QProcess);
    start(*m_process, m_server);
    FrameWatch frames(*m_process);
    QVERIFY(frames.waitForFrames(0, 5));

    XWindowId window = 0;
    if (how == QLatin1String("full screen")) {
        window = opened(m_windows->create(QRect(QPoint(50, 50), QSize(100, 100))));
        m_windows->setFullScreen(window, true);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsOf(m_server.screenshot(), windowColour), screenSize.width() * screenSize.height(),
                                  patience);
    } else if (how == QLatin1String("unmanaged")) {
        window = opened(m_windows->createUnmanaged(QRect(QPoint(0, 0), screenSize)));
    } else if (how == QLatin1String("blank")) {
        QCOMPARE(m_server.run(QStringLiteral("xset"), {"s", "activate"}), 0);
    } else if (how == QLatin1String("locked")) {
        m_services.setLocked(true);
    } else if (how == QLatin1String("power save")) {
        m_services.setPowerSaveMode(3);
    } else if (how == QLatin1String("shield")) {
        m_services.setShieldActive(true);
    } else {
        window = opened(m_windows->create(QRect(QPoint(0, 0), screenSize - QSize(100, 100))));
    }
    QElapsedTimer hidden;
    hidden.start();
    const double seconds = frames.seconds(0);

    if (!asleep) {
        QVERIFY2(frames.waitForFrames(0, 10), "a wallpaper partly seen stopped");
    } else {
        expectAsleep(*m_process, frames);
        if (QTest::currentTestFailed())
            return;
        if (how == QLatin1String("blank"))
            QCOMPARE(m_server.run(QStringLiteral("xset"), {"s", "reset"}), 0);
        else if (how == QLatin1String("locked"))
            m_services.setLocked(false);
        else if (how == QLatin1String("power save"))
            m_services.setPowerSaveMode(0);
        else if (how == QLatin1String("shield"))
            m_services.setShieldActive(false);
        else if (how == QLatin1String("full screen"))
            m_windows->setFullScreen(window, false);
        else
            m_windows->destroy(window), window = 0;
        QVERIFY2(frames.waitForFrames(0, 3), "it did not wake");
        // The one clock ran on while it slept.
        QVERIFY2(frames.seconds(0) - seconds >= hidden.elapsed() / 1000.0 - 1.0,
                 qPrintable(QStringLiteral("%1 s of frames over %2 s").arg(frames.seconds(0) - seconds)
                                .arg(hidden.elapsed() / 1000.0)));
    }
    if (window)
        m_windows->destroy(window);
    QCOMPARE(m_process->state(), QProcess::Running);
}

void TestWallpaperX11::asleepOnBattery_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("asleep");

    QTest::newRow("the kernel's supplies") << "supplies" << QStringList{} << true;
    QTest::newRow("the kernel's supplies, --run-on-battery")
        << "supplies" << QStringList{QStringLiteral("--run-on-battery")} << false;
    // Last: from here on UPower runs.
    QTest::newRow("UPower") << "upower" << QStringList{} << true;
}

// The plug pulled, then put back: the power state from a folder laid out
// like the kernel's power supplies, or from UPower.
void TestWallpaperX11::asleepOnBattery()
{
    QFETCH(QString, source);
    QFETCH(QStringList, options);
    QFETCH(bool, asleep);

    QTemporaryDir supplies;
    const QString mains = supplies.filePath(QStringLiteral("AC"));
    const QString battery = supplies.filePath(QStringLiteral("BAT0"));
    const bool upower = source == QLatin1String("upower");
    auto plug = [&](bool in) {
        if (upower) {
            m_services.setOnBattery(!in);
            return true;
        }
        return Files::write(mains + QStringLiteral("/online"), in ? "1\n" : "0\n")
            && Files::write(battery + QStringLiteral("/status"), in ? "Charging\n" : "Discharging\n");
    };
    QMap<QString, QString> extra;
    if (!upower) {
        QVERIFY(Files::write(mains + QStringLiteral("/type"), "Mains\n"));
        QVERIFY(Files::write(battery + QStringLiteral("/type"), "Battery\n"));
        QVERIFY(Files::write(battery + QStringLiteral("/scope"), "System\n"));
        extra.insert(QStringLiteral("CORVANE_POWER_SUPPLY_DIR"), supplies.path());
    }
    QVERIFY(plug(true));

    m_process.reset(new QProcess);
    start(*m_process, m_server, options, extra);
    FrameWatch frames(*m_process);
    QVERIFY(frames.waitForFrames(0, 5));

    QVERIFY(plug(false));
    if (!asleep) {
        // Longer than the supplies take to be read again.
        QVERIFY(frames.waitForFrames(0, 60));
        return;
    }
    expectAsleep(*m_process, frames);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(plug(true));
    QVERIFY2(frames.waitForFrames(0, 3), "it did not wake");
}

void TestWallpaperX11::followsTextureChoice_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    QTest::newRow("the settings file's") << QStringList{} << 1 << 4;
    QTest::newRow("--texture 2 holds") << QStringList{QStringLiteral("--texture"), QStringLiteral("2")} << 2 << 2;
}

// A shader that shows the terrain texture: the settings file says Lichen,
// then the dialog saves Soil while the wallpaper runs.
void TestWallpaperX11::followsTextureChoice()
{
    QFETCH(QStringList, options);
    QFETCH(int, before);
    QFETCH(int, after);

    QTemporaryDir install; // beside the program: the dialog writes there
    const QString program = install.filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_TEXTURE_EXECUTABLE), program));
    const QString ini = install.filePath(QStringLiteral("Corvane.ini"));
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("Texture"), 1);

    m_process.reset(new QProcess);
    start(*m_process, m_server, options, {}, program);
    FrameWatch frames(*m_process);
    QTRY_COMPARE_WITH_TIMEOUT(PictureMeasures::nearestTexture(m_server.screenshot()), before, patience);

    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("Texture"), 4);
    if (before != after) {
        QTRY_COMPARE_WITH_TIMEOUT(PictureMeasures::nearestTexture(m_server.screenshot()), after, patience);
        return;
    }
    // More than a second of frames: the change would have shown.
    QVERIFY(frames.waitForFrames(0, 20));
    QCOMPARE(PictureMeasures::nearestTexture(m_server.screenshot()), after);
}

void TestWallpaperX11::oneASessionEndsOnSignal_data()
{
    QTest::addColumn<int>("signal");

    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A second wallpaper on the display says one runs and ends with status 1;
// the first ends with status 0 on the signal, and leaves no lock behind.
void TestWallpaperX11::oneASessionEndsOnSignal()
{
    QFETCH(int, signal);

    m_process.reset(new QProcess);
    start(*m_process, m_server);
    FrameWatch frames(*m_process);
    QVERIFY(frames.waitForFrames(0, 3));

    QProcess second;
    start(second, m_server);
    Checks::verifyRefused(second, "already running", patience);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(frames.waitForFrames(0, 3));

    QCOMPARE(::kill(pid_t(m_process->processId()), signal), 0);
    QVERIFY(m_process->waitForFinished(patience));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);

    QProcess next;
    start(next, m_server);
    FrameWatch nextFrames(next);
    QVERIFY2(nextFrames.waitForFrames(0, 3), "a wallpaper after the first did not run");
    next.terminate();
    QVERIFY(next.waitForFinished(patience));
    QCOMPARE(next.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWallpaperX11)
#include "tst_wallpaper_x11.moc"
