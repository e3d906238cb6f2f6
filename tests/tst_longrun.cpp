#include "support/pictures/PictureMeasures.h"
#include "support/hosts/XServer.h"

#include <QtTest>

// The real saver run for days: its clock sped up 100000 times by faketime
// (a week in six seconds), its screen watched through its own X server.
namespace {

const int patience = 30000;

// Sound enough to tell from a screen gone black; late pictures of a plain
// float clock are black all over.
bool showsPicture(const QImage &shot)
{
    return !shot.isNull() && PictureMeasures::blackShare(shot) <= 0.5;
}

}

class TestLongRun : public QObject
{
    Q_OBJECT

private slots:
    void soundForDays();
};

void TestLongRun::soundForDays()
{
    const QString faketime = QStandardPaths::findExecutable(QStringLiteral("faketime"));
    QVERIFY2(!faketime.isEmpty(), "faketime is missing (tools/bootstrap.sh test installs it)");

    XServer server;
    QVERIFY2(server.startXvfb({QStringLiteral("160x120x24")}), "Xvfb did not start");

    // A folder of its own, so the settings and log files beside it are the test's.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    const QString program = install.filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), program));
    QVERIFY(QDir(install.path()).mkpath(QStringLiteral("config")));
    QProcessEnvironment environment = server.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), install.filePath(QStringLiteral("config")));
    // On the sped-up clock every frame looks enormously slow: the adaptive scale
    // would judge a picture of a few pixels. The whole picture, as the stills have.
    environment.insert(QStringLiteral("CORVANE_RENDER_SCALE"), QStringLiteral("1"));

    QProcess saver;
    saver.setProcessEnvironment(environment);
    saver.setProcessChannelMode(QProcess::ForwardedChannels);
    saver.start(faketime, {QStringLiteral("-f"), QStringLiteral("+0 x100000"), program, QStringLiteral("/s")});
    QVERIFY(saver.waitForStarted());

    QElapsedTimer waited;
    waited.start();
    QImage shot = server.screenshot();
    while (!showsPicture(shot) && waited.elapsed() < patience && saver.state() == QProcess::Running) {
        QTest::qWait(100);
        shot = server.screenshot();
    }
    QVERIFY2(showsPicture(shot), "no picture");

    // A second apart, about a day of the saver's clock: each a picture, each
    // different from the one before.
    for (int day = 1; day <= 5; ++day) {
        QTest::qWait(1000);
        const QImage next = server.screenshot();
        QVERIFY2(showsPicture(next), qPrintable(QStringLiteral("black share %1 on day %2")
                                                    .arg(PictureMeasures::blackShare(next)).arg(day)));
        QVERIFY2(PictureMeasures::meanDifference(shot, next) > 1.0, qPrintable(QStringLiteral("still on day %1").arg(day)));
        shot = next;
    }

    // Ended as a user ends it; faketime ends with it.
    QCOMPARE(server.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}), 0);
    QVERIFY(saver.waitForFinished(patience));
}

QTEST_GUILESS_MAIN(TestLongRun)
#include "tst_longrun.moc"
