#include "app/modes/SaverMode.h"
#include "core/Platform.h"
#include "fixtures/saver/XProbe.h"
#include "support/pictures/FrameChanges.h"
#include "support/hosts/XServer.h"

#include <QtTest>

#include <algorithm>
#include <unistd.h>

// The saver run as a real process on an X server with two X screens (and, for
// the windows' placement, other layouts of screens and monitors), watched and
// driven from outside: windows and pixels through the X server, input
// through XTEST (xdotool). The fixture program is the real entry point with a
// shader that paints each window's inputs as colours.
namespace {

// Two sizes, so that a window placed by the wrong screen's geometry shows.
const QStringList twoScreens{QStringLiteral("320x240x24"), QStringLiteral("288x216x24")};
const QPoint leftHalf(80, 100);
const int patience = 30000;

// The fixture's colours: red (index + 0.5) / 4, green count / 4, blue
// width / 1024 on the left half and height / 1024 on the right.
QRgb fixtureColour(int screen, int count, int extent)
{
    return qRgb(qRound((screen + 0.5) / 4.0 * 255.0), qRound(count / 4.0 * 255.0), qRound(extent / 1024.0 * 255.0));
}

bool near(QRgb actual, QRgb expected)
{
    const int tolerance = 3;
    return qAbs(qRed(actual) - qRed(expected)) <= tolerance && qAbs(qGreen(actual) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QString describe(QRgb colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
}

// A distinct spot for every move, never where the pointer starts (the
// middle of screen 0): a move to where the pointer already is moves nothing.
QPoint moveTarget(int step)
{
    return QPoint(20 + 13 * (step % 20), 30 + 7 * (step % 25));
}

}

class TestSaver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowOnEachScreen_data();
    void windowOnEachScreen();
    void realProgramShowsTwoWindows();
    void pressEnds_data();
    void pressEnds();
    void ignoredInput_data();
    void ignoredInput();
    void moveCounting_data();
    void moveCounting();
    void pointerHidden();
    void noScreenEndsAtOnce();

private:
    void startServer(const QString &server, const QStringList &screens);
    void startSaver(const QString &executable, const QStringList &arguments = {QStringLiteral("/s")});
    void waitForFixturePicture();
    // Starts the fixture saver and waits for its first picture; false on failure.
    bool startFixtureSaver(const QStringList &arguments = {QStringLiteral("/s")});
    int stripCount() const;
    bool waitForFrames(int screen, int frames);
    void xdotool(const QStringList &arguments);
    void move(int screen, int step);
    void expectRunning();
    void expectEnded();

    QScopedPointer<XServer> m_server;
    QScopedPointer<XProbe> m_probe;
    QScopedPointer<QTemporaryDir> m_install;
    QScopedPointer<QProcess> m_saver;
    // Where the saver's windows belong: for each X screen, left to right.
    QVector<QVector<QRect>> m_windowRects;
    int m_moves = 0;
};

void TestSaver::init()
{
    startServer(QStringLiteral("Xvfb"), twoScreens);
    m_install.reset(new QTemporaryDir);
    QVERIFY(m_install->isValid());
    m_moves = 0;
}

// Xvfb: one X screen an entry ("WxHx24"). Xorg dummy: one X screen with a
// monitor an entry ("WxH+X+Y"), the first of them primary.
void TestSaver::startServer(const QString &server, const QStringList &screens)
{
    m_probe.reset();
    m_server.reset(new XServer);
    m_windowRects.clear();
    if (server == QLatin1String("Xvfb")) {
        QVERIFY2(m_server->startXvfb(screens), "Xvfb did not start");
        for (const QString &screen : screens) {
            const QStringList size = screen.split(QLatin1Char('x'));
            m_windowRects.append({QRect(0, 0, size.at(0).toInt(), size.at(1).toInt())});
        }
    } else {
        // A user's run of the suite has no root on purpose, and the Debian
        // package's build does not depend on Xorg: both skip. Installed and
        // run as root, Xorg must start.
        if (geteuid() != 0)
            QSKIP("Xorg with the dummy driver needs root");
        const QString missing = XServer::xorgDummyMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(m_server->startXorgDummy(), "Xorg did not start");
        QVector<QRect> monitors = m_server->placeMonitors(screens);
        QVERIFY2(!monitors.isEmpty(), "xrandr could not place the monitors");
        std::sort(monitors.begin(), monitors.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        m_windowRects.append(monitors);
    }
    m_probe.reset(new XProbe(m_server->display()));
    QVERIFY(m_probe->isOpen());
    QCOMPARE(m_probe->screenCount(), m_windowRects.size());
    for (int screen = 0; screen < m_windowRects.size(); ++screen) {
        QRect covered;
        for (const QRect &window : qAsConst(m_windowRects[screen]))
            covered |= window;
        QCOMPARE(m_probe->screenRect(screen), covered);
    }
}

void TestSaver::cleanup()
{
    if (m_saver && m_saver->state() != QProcess::NotRunning) {
        m_saver->kill();
        m_saver->waitForFinished();
    }
    m_saver.reset();
    m_probe.reset();
    m_server.reset();
    m_install.reset();
}

void TestSaver::startSaver(const QString &executable, const QStringList &arguments)
{
    // A folder of its own, so the settings and log files beside it are the test's.
    const QString program = m_install->filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(executable, program));
    QVERIFY(QDir(m_install->path()).mkpath(QStringLiteral("config")));
    QVERIFY(QDir(m_install->path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(m_install->filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = m_server->environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_install->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_install->filePath(QStringLiteral("runtime")));
    m_saver.reset(new QProcess);
    m_saver->setProcessEnvironment(environment);
    m_saver->setProcessChannelMode(QProcess::ForwardedChannels);
    m_saver->start(program, arguments);
    QVERIFY(m_saver->waitForStarted());
}

// Both windows shown, each covering its screen and drawn by the fixture shader.
bool TestSaver::startFixtureSaver(const QStringList &arguments)
{
    startSaver(QStringLiteral(CORVANE_FIXTURE_EXECUTABLE), arguments);
    if (QTest::currentTestFailed())
        return false;
    waitForFixturePicture();
    return !QTest::currentTestFailed();
}

void TestSaver::waitForFixturePicture()
{
    int strip = 0;
    const int strips = stripCount();
    for (int screen = 0; screen < m_windowRects.size(); ++screen) {
        for (const QRect &window : qAsConst(m_windowRects[screen])) {
            const QPoint at = window.topLeft() + leftHalf;
            const QRgb expected = fixtureColour(strip++, strips, window.width());
            QTRY_VERIFY2_WITH_TIMEOUT(near(m_probe->pixel(screen, at), expected),
                                      qPrintable(QStringLiteral("screen %1 at (%2, %3) shows %4, expected %5")
                                                     .arg(screen)
                                                     .arg(at.x())
                                                     .arg(at.y())
                                                     .arg(describe(m_probe->pixel(screen, at)))
                                                     .arg(describe(expected))),
                                      patience);
        }
    }
}

int TestSaver::stripCount() const
{
    int strips = 0;
    for (const QVector<QRect> &windows : m_windowRects)
        strips += windows.size();
    return strips;
}

// True once the clock square on a screen has changed the given number of
// times while the saver runs: its event loop has gone round that often.
bool TestSaver::waitForFrames(int screen, int frames)
{
    // Inside the fixture's clock square, which changes with every frame.
    const QPoint clockSpot(8, m_probe->screenRect(screen).height() - 8);
    return FrameChanges::waitFor(*m_saver, frames, [&] { return m_probe->pixel(screen, clockSpot); }, patience);
}

void TestSaver::xdotool(const QStringList &arguments)
{
    QCOMPARE(m_server->run(QStringLiteral("xdotool"), arguments), 0);
}

// One pointer move to a new spot on a screen. --sync returns once the server
// has moved the pointer; the frames after it show that the saver has taken
// the event before the next move could be merged with it.
void TestSaver::move(int screen, int step)
{
    const QPoint to = moveTarget(step);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(screen), QStringLiteral("--sync"),
             QString::number(to.x()), QString::number(to.y())});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForFrames(screen, 3) || m_saver->state() != QProcess::Running);
}

// The saver keeps drawing on both screens well past the last input.
void TestSaver::expectRunning()
{
    for (int screen = 0; screen < 2; ++screen)
        QVERIFY2(waitForFrames(screen, 8), qPrintable(QStringLiteral("screen %1 stopped drawing").arg(screen)));
    QCOMPARE(m_saver->state(), QProcess::Running);
}

void TestSaver::expectEnded()
{
    // waitForFinished fails on a process already seen to end.
    if (m_saver->state() != QProcess::NotRunning)
        QVERIFY2(m_saver->waitForFinished(patience), "the saver did not end");
    QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_saver->exitCode(), 0);
    // Ending takes every window with it.
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->shownWindows(0).isEmpty() && m_probe->shownWindows(1).isEmpty(), patience);
}

void TestSaver::windowOnEachScreen_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QStringList>("arguments");

    const QStringList saver{QStringLiteral("/s")};
    QTest::newRow("/s") << QStringLiteral("Xvfb") << twoScreens << saver;
    QTest::newRow("-S with arguments after it")
        << QStringLiteral("Xvfb") << twoScreens
        << QStringList{QStringLiteral("-S"), QStringLiteral("/p"), QStringLiteral("5"), QStringLiteral("/c")};
    // 640x480 at the origin is a new window's default geometry.
    QTest::newRow("two X screens, 640x480 and 800x600")
        << QStringLiteral("Xvfb") << QStringList{QStringLiteral("640x480x24"), QStringLiteral("800x600x24")} << saver;
    QTest::newRow("one X screen of 640x480") << QStringLiteral("Xvfb") << QStringList{QStringLiteral("640x480x24")}
                                             << saver;
    QTest::newRow("monitors: 640x480 at +0+0 left of the primary 640x480")
        << QStringLiteral("Xorg dummy") << QStringList{QStringLiteral("640x480+640+0"), QStringLiteral("640x480+0+0")}
        << saver;
    QTest::newRow("monitors: primary 640x480 at +0+0, 800x600 right of it")
        << QStringLiteral("Xorg dummy") << QStringList{QStringLiteral("640x480+0+0"), QStringLiteral("800x600+640+0")}
        << saver;
}

// Exactly one window on each screen or monitor, exactly its size and place,
// drawn to its edges with its own strip of the picture.
void TestSaver::windowOnEachScreen()
{
    QFETCH(QString, server);
    QFETCH(QStringList, screens);
    QFETCH(QStringList, arguments);
    if (server != QLatin1String("Xvfb") || screens != twoScreens) {
        startServer(server, screens);
        if (QTest::currentTestFailed())
            return;
    }
    if (!startFixtureSaver(arguments))
        return;

    int strip = 0;
    const int strips = stripCount();
    for (int screen = 0; screen < m_windowRects.size(); ++screen) {
        QVector<QRect> shown = m_probe->shownWindows(screen);
        std::sort(shown.begin(), shown.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        QCOMPARE(shown, m_windowRects.at(screen));
        for (const QRect &window : m_windowRects.at(screen)) {
            // Strip index, strip count, and the window's full width and height
            // as the shader got them.
            const QRgb left = m_probe->pixel(screen, window.topLeft() + leftHalf);
            const QRgb right = m_probe->pixel(screen, window.topRight() + QPoint(-leftHalf.x(), leftHalf.y()));
            QVERIFY2(near(left, fixtureColour(strip, strips, window.width())), qPrintable(describe(left)));
            QVERIFY2(near(right, fixtureColour(strip, strips, window.height())), qPrintable(describe(right)));
            ++strip;
            // The picture reaches every corner of the window.
            for (const QPoint &corner : {window.topLeft(), window.topRight(), window.bottomRight()}) {
                const QRgb colour = m_probe->pixel(screen, corner);
                QVERIFY2(qRed(colour) == qRed(left) && qGreen(colour) == qGreen(left),
                         qPrintable(QStringLiteral("screen %1 at (%2, %3): %4")
                                        .arg(screen)
                                        .arg(corner.x())
                                        .arg(corner.y())
                                        .arg(describe(colour))));
            }
        }
    }
}

void TestSaver::realProgramShowsTwoWindows()
{
    startSaver(QStringLiteral(CORVANE_EXECUTABLE));
    if (QTest::currentTestFailed())
        return;

    // A scene, not a blank or single-coloured window: several colours on each screen.
    auto colours = [this](int screen) {
        QSet<QRgb> seen;
        const QRect screenRect = m_probe->screenRect(screen);
        for (int y = 20; y < screenRect.height(); y += 50) {
            for (int x = 20; x < screenRect.width(); x += 60)
                seen.insert(m_probe->pixel(screen, QPoint(x, y)));
        }
        return seen.size();
    };
    for (int screen = 0; screen < 2; ++screen) {
        QTRY_COMPARE_WITH_TIMEOUT(m_probe->shownWindows(screen), QVector<QRect>{m_probe->screenRect(screen)}, patience);
        QTRY_VERIFY_WITH_TIMEOUT(colours(screen) >= 4, 2 * patience);
    }
    // The program's own shaders built: nothing was logged.
    QVERIFY(!QFile::exists(m_install->filePath(QStringLiteral("Corvane.log"))));

    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    expectEnded();
}

void TestSaver::pressEnds_data()
{
    QTest::addColumn<int>("pointerScreen");
    QTest::addColumn<QStringList>("input");
    QTest::newRow("space") << 0 << QStringList{QStringLiteral("key"), QStringLiteral("space")};
    QTest::newRow("Escape") << 0 << QStringList{QStringLiteral("key"), QStringLiteral("Escape")};
    QTest::newRow("Shift alone") << 0 << QStringList{QStringLiteral("key"), QStringLiteral("shift")};
    QTest::newRow("left button on screen 0") << 0 << QStringList{QStringLiteral("click"), QStringLiteral("1")};
    QTest::newRow("middle button on screen 0") << 0 << QStringList{QStringLiteral("click"), QStringLiteral("2")};
    QTest::newRow("right button on screen 1") << 1 << QStringList{QStringLiteral("click"), QStringLiteral("3")};
    QTest::newRow("left button on screen 1") << 1 << QStringList{QStringLiteral("click"), QStringLiteral("1")};
}

void TestSaver::pressEnds()
{
    QFETCH(int, pointerScreen);
    QFETCH(QStringList, input);
    if (!startFixtureSaver())
        return;
    if (pointerScreen != 0)
        move(pointerScreen, m_moves++);

    xdotool(input);
    expectEnded();
}

void TestSaver::ignoredInput_data()
{
    QTest::addColumn<QStringList>("beforeStart");
    QTest::addColumn<QStringList>("input");
    QTest::newRow("wheel up") << QStringList() << QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                              QStringLiteral("3"), QStringLiteral("4")};
    QTest::newRow("wheel down") << QStringList() << QStringList{QStringLiteral("click"), QStringLiteral("--repeat"),
                                                                QStringLiteral("3"), QStringLiteral("5")};
    QTest::newRow("wheel sideways") << QStringList() << QStringList{QStringLiteral("click"), QStringLiteral("6")};
    // Held down before the saver started: only the release reaches it.
    QTest::newRow("key release") << QStringList{QStringLiteral("keydown"), QStringLiteral("a")}
                                 << QStringList{QStringLiteral("keyup"), QStringLiteral("a")};
    QTest::newRow("button release") << QStringList{QStringLiteral("mousedown"), QStringLiteral("1")}
                                    << QStringList{QStringLiteral("mouseup"), QStringLiteral("1")};
}

void TestSaver::ignoredInput()
{
    QFETCH(QStringList, beforeStart);
    QFETCH(QStringList, input);
    if (!beforeStart.isEmpty()) {
        // A held key must not repeat into the saver.
        QCOMPARE(m_server->run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("off")}), 0);
        xdotool(beforeStart);
    }
    if (!startFixtureSaver())
        return;

    xdotool(input);
    expectRunning();
    if (QTest::currentTestFailed())
        return;
    // Still listening: a real press ends it.
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    expectEnded();
}

void TestSaver::moveCounting_data()
{
    QTest::addColumn<QVector<int>>("tolerated");
    QTest::addColumn<int>("last");

    const QVector<int> elevenOn0(11, 0);
    const QVector<int> elevenOn1(11, 1);
    QTest::newRow("twelfth in window 0") << elevenOn0 << 0;
    QTest::newRow("twelfth in window 1") << elevenOn1 << 1;
    QTest::newRow("eleven each, then window 0") << elevenOn0 + elevenOn1 << 0;
    QTest::newRow("eleven each, then window 1") << elevenOn0 + elevenOn1 << 1;
    QVector<int> alternating;
    for (int i = 0; i < 22; ++i)
        alternating.append(i % 2);
    QTest::newRow("eleven each alternating, then window 1") << alternating << 1;
}

void TestSaver::moveCounting()
{
    QFETCH(QVector<int>, tolerated);
    QFETCH(int, last);
    if (!startFixtureSaver())
        return;

    for (int screen : qAsConst(tolerated)) {
        move(screen, m_moves++);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_saver->state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended after %1 moves").arg(m_moves)));
    }
    expectRunning();
    if (QTest::currentTestFailed())
        return;

    move(last, m_moves++);
    expectEnded();
}

void TestSaver::pointerHidden()
{
    // The root window's cursor, before any saver window exists.
    QVERIFY(m_probe->pointerVisible());

    if (!startFixtureSaver())
        return;
    // The pointer starts in the middle of screen 0.
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->pointerInvisible(), patience);
    move(1, m_moves++);
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->pointerInvisible(), patience);
    move(0, m_moves++);
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->pointerInvisible(), patience);

    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    expectEnded();
    // With the windows gone the root's cursor shows again.
    QTRY_VERIFY_WITH_TIMEOUT(m_probe->pointerVisible(), patience);
}

// No platform here reports no screen at all (the X11 integration keeps a
// placeholder screen even for a display without outputs), so the empty
// list goes straight to the saver.
void TestSaver::noScreenEndsAtOnce()
{
    // An event loop, had one been entered, would return 42 at its first turn.
    QTimer loopProbe;
    loopProbe.setSingleShot(true);
    connect(&loopProbe, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    loopProbe.start(0);
    QCOMPARE(runSaver({}, Platform()), 0);
    QVERIFY(loopProbe.isActive());
}

QTEST_GUILESS_MAIN(TestSaver)
#include "tst_saver.moc"
