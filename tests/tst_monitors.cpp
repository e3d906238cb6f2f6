#include "support/XServer.h"

#include <QtTest>

#include <unistd.h>

// Two monitors side by side on one desktop, the primary on the right: the
// toolkit lists it first, yet the strips must still run left to right, and
// join without a step whatever scale the scene is drawn at.
class TestMonitors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stripsFollowMonitorPositions_data();
    void stripsFollowMonitorPositions();

private:
    QByteArray xrandr(const QStringList &arguments);

    XServer m_server;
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
    if (geteuid() != 0)
        QSKIP("Xorg with the dummy driver needs root");
    QVERIFY(m_server.startXorgDummy());

    xrandr({"--newmode", "320x240", "4.0", "320", "336", "368", "400", "240", "243", "247", "250"});
    xrandr({"--addmode", "DUMMY0", "320x240"});
    xrandr({"--addmode", "DUMMY1", "320x240"});
    xrandr({"--output", "DUMMY0", "--mode", "320x240", "--pos", "320x0", "--primary",
            "--output", "DUMMY1", "--mode", "320x240", "--pos", "0x0"});
    xrandr({"--fb", "640x240"});
    const QByteArray monitors = xrandr({"--listmonitors"});
    QVERIFY2(monitors.contains("Monitors: 2"), monitors.constData());
    QVERIFY2(monitors.contains("+*DUMMY0 320/") && monitors.contains("+320+0"), monitors.constData());
}

void TestMonitors::stripsFollowMonitorPositions_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("texel"); // device columns per drawn column

    // The picture costs nothing, so unpinned it is drawn at scale 1.
    QTest::newRow("scale 1") << QString() << 1;
    QTest::newRow("drawn at a quarter") << QStringLiteral("0.25") << 4;
}

void TestMonitors::stripsFollowMonitorPositions()
{
    QFETCH(QString, scale);
    QFETCH(int, texel);

    QTemporaryDir install;
    const QString program = install.filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_PICTURE_EXECUTABLE), program));

    QProcess saver;
    QProcessEnvironment environment = m_server.environment();
    if (!scale.isEmpty())
        environment.insert(QStringLiteral("CORVANE_RENDER_SCALE"), scale);
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    saver.setProcessEnvironment(environment);
    saver.start(program, {QStringLiteral("/s")});
    QVERIFY(saver.waitForStarted());

    // Each window covers its own output.
    QByteArray tree;
    QTRY_VERIFY_WITH_TIMEOUT((m_server.run(QStringLiteral("xwininfo"), {"-root", "-children"}, &tree),
                              tree.contains("320x240+0+0") && tree.contains("320x240+320+0")),
                             20000);

    // Wait until both windows have drawn the picture (the root starts black).
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_server.screenshot(), !shot.isNull() && qGreen(shot.pixel(10, 120)) > 40
                              && qGreen(shot.pixel(630, 120)) > 40),
                             20000);
    QCOMPARE(shot.size(), QSize(640, 240));

    // Across the seam the columns match as closely as columns one drawn
    // column apart inside one window.
    auto columnDifference = [&shot](int x, int distance) {
        int sum = 0;
        for (int y = 0; y < shot.height(); ++y) {
            const QRgb a = shot.pixel(x, y);
            const QRgb b = shot.pixel(x + distance, y);
            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
        }
        return sum;
    };
    int inside = 0;
    for (int x : {100, 200, 300, 340, 440, 540})
        inside = qMax(inside, columnDifference(x, texel));
    const int seam = columnDifference(319, 1);
    QVERIFY2(seam <= inside + shot.height(), qPrintable(QStringLiteral("seam %1, inside %2").arg(seam).arg(inside)));

    // The vignette is centred on the seam: the outer edges are darkest.
    auto brightness = [&shot](int x) { return qGreen(shot.pixel(x, shot.height() / 2)); };
    QVERIFY(brightness(0) < brightness(160));
    QVERIFY(brightness(639) < brightness(480));
    QVERIFY(brightness(160) < brightness(319));
    QVERIFY(brightness(480) < brightness(320));
    QVERIFY(qAbs(brightness(319) - brightness(320)) <= 2);

    // Both windows say which scale they draw at.
    QByteArray stats;
    const QByteArray drawnAt = "scale " + QByteArray::number(scale.isEmpty() ? 1.0 : scale.toDouble(), 'f', 3);
    QTRY_VERIFY_WITH_TIMEOUT((stats += saver.readAllStandardError(),
                              stats.contains("screen 0: ") && stats.contains("screen 1: ")), 20000);
    for (const QByteArray &line : stats.split('\n'))
        if (line.contains(" fps, "))
            QVERIFY2(line.contains(drawnAt + " ("), line.constData());

    saver.kill();
    saver.waitForFinished();
}

QTEST_GUILESS_MAIN(TestMonitors)
#include "tst_monitors.moc"
