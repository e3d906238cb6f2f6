#include "fixtures/saver/XProbe.h"
#include "support/Checks.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <unistd.h>

namespace {

int brightness(const QImage &shot, int x)
{
    return qGreen(shot.pixel(x, shot.height() / 2));
}

}

// Monitors side by side on one desktop, placed and changed with xrandr while
// the real saver runs: the windows follow them and the strips stay one picture.
class TestMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stripsFollowMonitorPositions_data();
    void stripsFollowMonitorPositions();
    void monitorPluggedIn();
    void monitorUnpluggedAndModeChanged();
    void keyEndsAfterMonitorsWentAway();
    void wallpaperFollowsMonitors();
    void otherModesSurviveMonitorChanges_data();
    void otherModesSurviveMonitorChanges();

private:
    QByteArray xrandr(const QStringList &arguments);
    // Drawn at scale 1 unless told otherwise: the seams are compared column by
    // column. At scale 1 the saver shows a picture that moves with every
    // frame, so the seams join only where the strips show one moment; drawn
    // smaller, a still one, whose seams show how the smaller frames are spread.
    void startSaver(const QString &scale = QStringLiteral("1"));
    void startProgram(const QStringList &arguments, const QString &scale = QStringLiteral("1"),
                      const QString &executable = QStringLiteral(CORVANE_PICTURE_EXECUTABLE));
    // The saver's mapped top-level windows, left to right, as "WxH+X+Y".
    QString saverWindows() const;
    // The scene time ("at N s") of the latest stats line of each screen.
    QMap<int, double> latestStats();
    // Across the seam at x the columns match as closely as neighbouring
    // columns inside the strips.

    XServer m_server;
    QScopedPointer<XWindows> m_windows;
    QScopedPointer<QTemporaryDir> m_install;
    QScopedPointer<QProcess> m_saver;
    QByteArray m_stats;
};

QByteArray TestMonitors::xrandr(const QStringList &arguments)
{
    QByteArray output;
    const int status = m_server.run(QStringLiteral("xrandr"), arguments, &output);
    if (status != 0)
        qWarning() << "xrandr" << arguments << "failed with" << status;
    return output;
}

void TestMonitors::initTestCase()
{
    // A user's run of the suite has no root on purpose, and the Debian
    // package's build does not depend on Xorg: both skip. Installed and run
    // as root, Xorg must start.
    if (geteuid() != 0)
        QSKIP("Xorg with the dummy driver needs root");
    const QString missing = XServer::xorgDummyMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_server.startXorgDummy());
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());

    xrandr({"--newmode", "320x240", "4.0", "320", "336", "368", "400", "240", "243", "247", "250"});
    xrandr({"--newmode", "400x300", "6.0", "400", "416", "456", "496", "300", "303", "307", "310"});
    for (const char *output : {"DUMMY0", "DUMMY1", "DUMMY2"})
        for (const char *mode : {"320x240", "400x300"})
            xrandr({"--addmode", output, mode});
    // The driver reports an output as connected only once it has had a mode;
    // until then the toolkit ignores it, as it ignores an unplugged monitor.
    xrandr({"--output", "DUMMY0", "--mode", "320x240", "--pos", "0x0", "--output", "DUMMY1", "--mode", "320x240",
            "--pos", "320x0", "--output", "DUMMY2", "--mode", "320x240", "--pos", "640x0", "--fb", "960x240"});
    QVERIFY(xrandr({"--listmonitors"}).contains("Monitors: 3"));
}

// Two monitors, the primary on the right: the toolkit lists it first, yet
// the strips run left to right.
void TestMonitors::init()
{
    xrandr({"--output", "DUMMY2", "--off"});
    xrandr({"--output", "DUMMY0", "--mode", "320x240", "--pos", "320x0", "--primary",
            "--output", "DUMMY1", "--mode", "320x240", "--pos", "0x0"});
    xrandr({"--fb", "640x240"});
    const QByteArray monitors = xrandr({"--listmonitors"});
    QVERIFY2(monitors.contains("Monitors: 2"), monitors.constData());
    QVERIFY2(monitors.contains("+*DUMMY0 320/") && monitors.contains("+320+0"), monitors.constData());
    m_stats.clear();
}

void TestMonitors::cleanup()
{
    if (m_saver) {
        m_saver->kill();
        m_saver->waitForFinished();
    }
    m_saver.reset();
    m_install.reset();
}

void TestMonitors::startSaver(const QString &scale)
{
    startProgram({QStringLiteral("/s")}, scale,
                 scale == QLatin1String("1") ? QStringLiteral(CORVANE_MOVING_EXECUTABLE)
                                             : QStringLiteral(CORVANE_PICTURE_EXECUTABLE));
}

void TestMonitors::startProgram(const QStringList &arguments, const QString &scale, const QString &executable)
{
    m_install.reset(new QTemporaryDir);
    const QString program = m_install->filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(executable, program));

    m_saver.reset(new QProcess);
    QProcessEnvironment environment = m_server.environment();
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("CORVANE_RENDER_SCALE"), scale);
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    m_saver->setProcessEnvironment(environment);
    m_saver->start(program, arguments);
    QVERIFY(m_saver->waitForStarted());
}

QString TestMonitors::saverWindows() const
{
    QVector<QRect> shown;
    for (XWindowId window : m_windows->children(m_windows->root()))
        if (m_windows->isShown(window) && m_windows->ownerPid(window) == m_saver->processId())
            shown.append(m_windows->geometry(window));
    std::sort(shown.begin(), shown.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    QStringList result;
    for (const QRect &r : qAsConst(shown))
        result.append(QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top()));
    return result.join(QLatin1Char(' '));
}

QMap<int, double> TestMonitors::latestStats()
{
    m_stats += m_saver->readAllStandardError();
    static const QRegularExpression line(QStringLiteral("screen (\\d+): .* at ([0-9.]+) s\\)"));
    QMap<int, double> latest;
    auto match = line.globalMatch(QString::fromLatin1(m_stats));
    while (match.hasNext()) {
        const QRegularExpressionMatch found = match.next();
        latest[found.captured(1).toInt()] = found.captured(2).toDouble();
    }
    return latest;
}

void TestMonitors::stripsFollowMonitorPositions_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("texel"); // device columns per drawn column

    // Pinned: under load even this picture may be drawn smaller.
    QTest::newRow("scale 1") << QStringLiteral("1") << 1;
    QTest::newRow("drawn at a quarter") << QStringLiteral("0.25") << 4;
}

void TestMonitors::stripsFollowMonitorPositions()
{
    QFETCH(QString, scale);
    QFETCH(int, texel);
    startSaver(scale);

    // Each window covers its own output.
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0"), 20000);

    // Wait until both windows have drawn the picture (the root starts black).
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), !shot.isNull() && qGreen(shot.pixel(10, 120)) > 40
                              && qGreen(shot.pixel(630, 120)) > 40),
                             20000);
    QCOMPARE(shot.size(), QSize(640, 240));
    Checks::verifySeam(shot, 320, texel);

    // The vignette is centred on the seam: the outer edges are darkest.
    QVERIFY(brightness(shot, 0) < brightness(shot, 160));
    QVERIFY(brightness(shot, 639) < brightness(shot, 480));
    QVERIFY(brightness(shot, 160) < brightness(shot, 319));
    QVERIFY(brightness(shot, 480) < brightness(shot, 320));
    QVERIFY(qAbs(brightness(shot, 319) - brightness(shot, 320)) <= 2);

    // Both windows say which scale they draw at.
    const QByteArray drawnAt = "scale " + QByteArray::number(scale.toDouble(), 'f', 3);
    QTRY_VERIFY_WITH_TIMEOUT(latestStats().size() == 2, 20000);
    for (const QByteArray &line : m_stats.split('\n'))
        if (line.contains(" fps, "))
            QVERIFY2(line.contains(drawnAt + " ("), line.constData());
}

// A third monitor on the right: a window covers it, the picture is cut into
// three strips again, and the new strip joins the flight where it is.
void TestMonitors::monitorPluggedIn()
{
    startSaver();
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0"), 20000);
    // Let the flight run a while, so that a new clock would show.
    QTRY_VERIFY_WITH_TIMEOUT(latestStats().value(0) >= 2.0, 20000);
    const double plugged = latestStats().value(0);

    xrandr({"--fb", "960x240", "--output", "DUMMY2", "--mode", "320x240", "--pos", "640x0"});
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0 320x240+640+0"), 10000);

    // The new strip is drawn (the root starts black), and every seam joins.
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), shot.width() == 960 && qGreen(shot.pixel(950, 120)) > 40
                              && qAbs(brightness(shot, 319) - brightness(shot, 320)) <= 2
                              && qAbs(brightness(shot, 639) - brightness(shot, 640)) <= 2),
                             10000);
    Checks::verifySeam(shot, 320);
    Checks::verifySeam(shot, 640);
    // One picture: the vignette is centred on the middle monitor.
    QVERIFY(brightness(shot, 160) < brightness(shot, 480));
    QVERIFY(brightness(shot, 800) < brightness(shot, 480));
    QVERIFY(qAbs(brightness(shot, 160) - brightness(shot, 800)) <= 2);

    // The new window runs on the saver's clock, not one of its own.
    QTRY_VERIFY_WITH_TIMEOUT(latestStats().contains(2), 10000);
    QVERIFY2(latestStats().value(2) > plugged, m_stats.constData());

    // The pointer stays hidden over the new window and the old ones.
    XProbe probe(m_server.display());
    for (const char *x : {"800", "100"}) {
        QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"mousemove", "--sync", x, "120"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(probe.pointerInvisible(), 5000);
    }
    QCOMPARE(m_saver->state(), QProcess::Running);
}

// The left monitor goes, the right one switches to a larger mode (and, alone,
// moves to the desktop's origin): one window, exactly on the monitor that is
// left, showing the whole picture.
void TestMonitors::monitorUnpluggedAndModeChanged()
{
    startSaver();
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0"), 20000);

    xrandr({"--output", "DUMMY1", "--off", "--output", "DUMMY0", "--mode", "400x300", "--fb", "720x300"});
    const QByteArray monitors = xrandr({"--listmonitors"});
    QVERIFY2(monitors.contains("Monitors: 1") && monitors.contains("DUMMY0 400/106x300/79+0+0"), monitors.constData());
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("400x300+0+0"), 10000);

    // The vignette is centred on the one window: a strip of one.
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), shot.width() >= 400
                              && qAbs(brightness(shot, 10) - brightness(shot, 389)) <= 2
                              && brightness(shot, 10) > 20),
                             10000);
    QVERIFY(brightness(shot, 10) < brightness(shot, 200));
    QCOMPARE(m_saver->state(), QProcess::Running);
}

// A monitor moved away step by step from under the pointer, then every
// output off for a moment and one back: the system carries the pointer along
// onto the nearest monitor at each step, which is no move of the user's; the
// saver keeps running, covers the monitor that returns and still ends on a
// key with status 0.
void TestMonitors::keyEndsAfterMonitorsWentAway()
{
    startSaver();
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0"), 20000);
    QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"mousemove", "--sync", "325", "100"}), 0);

    // More steps than the moves the saver tolerates from the user.
    xrandr({"--fb", "960x240"});
    for (int left = 330; left <= 480; left += 10)
        xrandr({"--output", "DUMMY0", "--pos", QStringLiteral("%1x0").arg(left)});
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+480+0"), 10000);
    QByteArray pointer;
    m_server.run(QStringLiteral("xdotool"), {"getmouselocation"}, &pointer);
    QVERIFY2(pointer.startsWith("x:480 y:100"), pointer.constData()); // carried along, not left behind
    QTRY_VERIFY_WITH_TIMEOUT(latestStats().contains(0), 10000);

    xrandr({"--output", "DUMMY0", "--off", "--output", "DUMMY1", "--off"});
    QVERIFY(!xrandr({"--listmonitors"}).contains("DUMMY"));
    // Still drawing a second later, on the placeholder screen the toolkit keeps.
    const double off = latestStats().value(0);
    QTRY_VERIFY2_WITH_TIMEOUT(latestStats().value(0) > off + 1.0, m_stats.constData(), 10000);

    xrandr({"--output", "DUMMY1", "--mode", "400x300", "--pos", "0x0", "--fb", "400x300"});
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("400x300+0+0"), 10000);
    QCOMPARE(m_saver->state(), QProcess::Running);

    QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"key", "space"}), 0);
    QVERIFY(m_saver->waitForFinished(10000));
    QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_saver->exitCode(), 0);
}

// The wallpaper lays its windows out as the saver does: a window a monitor,
// one picture across them, cut again as monitors are plugged in and out.
void TestMonitors::wallpaperFollowsMonitors()
{
    QTemporaryDir runtime; // where its lock lies
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner));
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    startProgram({QStringLiteral("--wallpaper")}, QStringLiteral("1"), QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    if (ownRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", ownRuntime);
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0"), 20000);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), !shot.isNull() && qGreen(shot.pixel(10, 120)) > 40
                              && qGreen(shot.pixel(630, 120)) > 40),
                             20000);
    Checks::verifySeam(shot, 320);

    xrandr({"--fb", "960x240", "--output", "DUMMY2", "--mode", "320x240", "--pos", "640x0"});
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0 320x240+320+0 320x240+640+0"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), shot.width() == 960 && qGreen(shot.pixel(950, 120)) > 40
                              && qAbs(brightness(shot, 160) - brightness(shot, 800)) <= 2),
                             10000);
    Checks::verifySeam(shot, 320);
    Checks::verifySeam(shot, 640);
    QVERIFY(brightness(shot, 160) < brightness(shot, 480));

    // Alone, the monitor left moves to the desktop's origin.
    xrandr({"--output", "DUMMY1", "--off", "--output", "DUMMY2", "--off"});
    QTRY_COMPARE_WITH_TIMEOUT(saverWindows(), QStringLiteral("320x240+0+0"), 10000);
    // A strip of one: the vignette centred on the one window.
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), shot.width() == 320
                              && qAbs(brightness(shot, 10) - brightness(shot, 309)) <= 2
                              && brightness(shot, 10) < brightness(shot, 160)),
                             10000);
    QCOMPARE(m_saver->state(), QProcess::Running);
}

void TestMonitors::otherModesSurviveMonitorChanges_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("inHost"); // "HOST" in the arguments stands for a host window's id

    QTest::newRow("settings dialog") << QStringList() << false;
    QTest::newRow("preview") << QStringList{"/p", "HOST"} << true;
    QTest::newRow("hack in a window") << QStringList{"--window"} << false;
    QTest::newRow("hack in a host window") << QStringList{"--window-id", "HOST"} << true;
}

// The other modes follow their own windows: a monitor going away under them,
// then every one for a moment, leaves them running and drawing.
void TestMonitors::otherModesSurviveMonitorChanges()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, inHost);

    XWindowId host = 0;
    if (inHost) {
        host = m_windows->create(QRect(330, 10, 200, 150));
        arguments.replaceInStrings(QStringLiteral("HOST"), QString::number(host));
    }
    startProgram(arguments);
    QTRY_VERIFY_WITH_TIMEOUT(latestStats().contains(0), 20000);

    xrandr({"--output", "DUMMY0", "--off"});
    xrandr({"--output", "DUMMY0", "--mode", "320x240", "--pos", "320x0", "--output", "DUMMY1", "--off"});
    xrandr({"--output", "DUMMY0", "--off"});
    xrandr({"--output", "DUMMY1", "--mode", "320x240", "--pos", "0x0"});
    QVERIFY(xrandr({"--listmonitors"}).contains("Monitors: 1"));

    const double changed = latestStats().value(0);
    QTRY_VERIFY2_WITH_TIMEOUT(latestStats().value(0) > changed + 1.0, m_stats.constData(), 10000);
    QCOMPARE(m_saver->state(), QProcess::Running);
    if (host)
        m_windows->destroy(host);
}

QTEST_GUILESS_MAIN(TestMonitors)
#include "tst_monitors.moc"
