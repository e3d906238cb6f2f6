#include "support/Checks.h"
#include "support/pictures/FrameWatch.h"
#include "support/pictures/PictureMeasures.h"
#include "support/hosts/VirtualInput.h"
#include "support/hosts/WaylandServer.h"

#include <QtTest>

#include <csignal>

// The wallpaper (--wallpaper) in a Wayland session: the real program under
// a headless sway with two outputs side by side, another client's window
// over it (the program's own settings dialog), pictures read back with
// grim, keys typed and the pointer moved by input devices of the test's own;
// its frames counted from its stats lines on stderr, one screen a strip.
namespace {

const QSize outputSize(640, 480);
const int patience = 30000;
const int quietMilliseconds = 2500;

bool covered(const QImage &shot, int outputs)
{
    return PictureMeasures::movingFixtureCoversSideBySide(shot, outputSize, outputs);
}

} // namespace

class TestWallpaperWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneImageUnderWindows();
    void deafToInput();
    void asleepUnderFullScreen();
    void oneASession();
    void followsOutputs();

private:
    void startWallpaper(const QMap<QString, QString> &extra = {});
    // The settings dialog, a window of another client; its place once shown.
    QRect openWindow(QProcess &process);

    WaylandServer m_sway;
    QString m_program; // the real program with a picture that moves
    QString m_settings; // the real program, for its settings dialog
    QString m_input; // the input devices' client
    QScopedPointer<QProcess> m_process;
    QScopedPointer<FrameWatch> m_frames;
};

void TestWallpaperWayland::initTestCase()
{
    QVERIFY2(m_sway.startSideBySide(outputSize, 2), qPrintable(m_sway.error()));
    m_program = m_sway.copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    m_settings = m_sway.copyProgram(QStringLiteral(CORVANE_EXECUTABLE));
    m_input = m_sway.copyProgram(QStringLiteral(CORVANE_VIRTUAL_INPUT_EXECUTABLE));
    QVERIFY(!m_program.isEmpty() && !m_settings.isEmpty() && !m_input.isEmpty());
}

void TestWallpaperWayland::cleanup()
{
    m_frames.reset();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
}

void TestWallpaperWayland::startWallpaper(const QMap<QString, QString> &extra)
{
    QMap<QString, QString> variables = extra;
    variables.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_sway.start(*m_process, {m_program, QStringLiteral("--wallpaper")}, variables);
    QVERIFY(m_process->waitForStarted());
    m_frames.reset(new FrameWatch(*m_process));
}

QRect TestWallpaperWayland::openWindow(QProcess &process)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_sway.start(process, {m_settings});
    QRect place;
    if (!QTest::qWaitFor([&] { return !(place = m_sway.visibleWindow(QStringLiteral("Settings"))).isNull(); },
                         patience))
        return QRect();
    return place;
}

// One picture across both outputs, strips joined in every shot; a window
// opened over it shows, and stays above while the wallpaper draws on.
void TestWallpaperWayland::oneImageUnderWindows()
{
    startWallpaper({{QStringLiteral("CORVANE_RENDER_SCALE"), QStringLiteral("1")}});
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), covered(shot, 2)), patience);
    QCOMPARE(shot.size(), QSize(1280, 480));
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_frames->waitForFrames(0, 2));
        Checks::verifySeam(m_sway.screenshot(), 640);
    }

    QProcess window;
    const QRect place = openWindow(window);
    QVERIFY(!place.isEmpty());
    const QRect inside = place.adjusted(2, 2, -3, -3);
    const int screen = place.center().x() < 640 ? 0 : 1;
    // Mapped is not yet drawn: the window shows once its first frame is in.
    const auto windowShows = [&] {
        shot = m_sway.screenshot();
        for (const QPoint &at : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
            if (PictureMeasures::showsMovingFixture(shot, at))
                return false;
        return true;
    };
    QVERIFY2(QTest::qWaitFor(windowShows, patience), "the wallpaper shows over the window");
    for (int round = 0; round < 3; ++round) {
        QVERIFY(m_frames->waitForFrames(screen, 3));
        shot = m_sway.screenshot();
        for (const QPoint &at : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
            QVERIFY2(!PictureMeasures::showsMovingFixture(shot, at), "the wallpaper shows over the window");
        QVERIFY(covered(shot.copy(QRect(QPoint(640 * (1 - screen), 0), outputSize)), 1));
    }
    window.kill();
    window.waitForFinished();
}

// Keys and moves go elsewhere; it draws on.
void TestWallpaperWayland::deafToInput()
{
    startWallpaper();
    QTRY_VERIFY_WITH_TIMEOUT(covered(m_sway.screenshot(), 2), patience);
    VirtualInput input;
    QVERIFY(input.start(m_sway, m_input, patience));
    // The new devices reach the wallpaper's seat within a frame or two.
    QVERIFY(m_frames->waitForFrames(0, 3));
    QVERIFY(input.send(QStringLiteral("key 30"), patience)); // A
    QVERIFY(input.send(QStringLiteral("key 1"), patience));  // Escape
    for (int step = 0; step < 15; ++step)
        QVERIFY(input.send(VirtualInput::move(step), patience));
    QVERIFY(input.finish(patience));
    QVERIFY2(m_frames->waitForFrames(0, 10) && m_frames->waitForFrames(1, 3), "the wallpaper ended or stopped");
}

// A full-screen window on one output: that output's strip draws no frame
// (the compositor sends its surface no frame callbacks), the other's draws
// on; the window back to normal, the strip wakes on its clock.
void TestWallpaperWayland::asleepUnderFullScreen()
{
    startWallpaper();
    QVERIFY(m_frames->waitForFrames(0, 5));
    QProcess window;
    const QRect place = openWindow(window);
    QVERIFY(!place.isEmpty());
    const int screen = place.center().x() < 640 ? 0 : 1;

    QVERIFY(m_sway.swaymsg({QStringLiteral("[title=\"Settings\"]"), QStringLiteral("fullscreen"),
                            QStringLiteral("enable")})
                .contains("true"));
    QElapsedTimer hidden;
    hidden.start();
    const double seconds = m_frames->seconds(screen);
    QVERIFY2(m_frames->waitForQuiet(screen, quietMilliseconds), "frames went on under the full-screen window");
    const long long before = m_frames->frames(screen);
    QVERIFY2(m_frames->waitForFrames(1 - screen, 10), "the other output stopped too");
    QCOMPARE(m_frames->frames(screen), before);

    QVERIFY(m_sway.swaymsg({QStringLiteral("[title=\"Settings\"]"), QStringLiteral("fullscreen"),
                            QStringLiteral("disable")})
                .contains("true"));
    QVERIFY2(m_frames->waitForFrames(screen, 3), "it did not wake");
    QVERIFY2(m_frames->seconds(screen) - seconds >= hidden.elapsed() / 1000.0 - 1.0, "its clock stopped");
    window.kill();
    window.waitForFinished();
}

// A second wallpaper in the session says one runs and ends with status 1;
// SIGTERM ends the first with status 0.
void TestWallpaperWayland::oneASession()
{
    startWallpaper();
    QVERIFY(m_frames->waitForFrames(0, 3));
    QProcess second;
    m_sway.start(second, {m_program, QStringLiteral("--wallpaper")});
    Checks::verifyRefused(second, "already running", patience);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(::kill(pid_t(m_process->processId()), SIGTERM), 0);
    QVERIFY(m_process->waitForFinished(patience));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
}

// An output plugged in while it runs gets a strip of its own: the picture
// cut again into three, both seams joined.
void TestWallpaperWayland::followsOutputs()
{
    startWallpaper({{QStringLiteral("CORVANE_RENDER_SCALE"), QStringLiteral("1")}});
    QTRY_VERIFY_WITH_TIMEOUT(covered(m_sway.screenshot(), 2), patience);
    QVERIFY(m_sway.addOutput(QStringLiteral("HEADLESS-3"), QRect(QPoint(1280, 0), outputSize)));
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), covered(shot, 3)), patience);
    // The vignette centred on the middle output once the strips are cut again.
    const auto brightness = [&](int x) { return qGreen(shot.pixel(x, shot.height() / 2)); };
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), qAbs(brightness(160) - brightness(1760)) <= 2
                              && brightness(160) < brightness(960)),
                             patience);
    Checks::verifySeam(shot, 640);
    Checks::verifySeam(shot, 1280);
    QVERIFY(m_frames->waitForFrames(2, 3));
}

QTEST_GUILESS_MAIN(TestWallpaperWayland)
#include "tst_wallpaper_wayland.moc"
