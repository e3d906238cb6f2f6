// Whether a window draws: the one rule over every case, and the rule
// followed live as the power supplies change under a real window.

#include "core/Platform.h"
#include "platform/visibility/Visibility.h"

#include <QtTest>
#include <QWindow>

// Checks the drawing rule twice: rule() feeds it plain facts, while followsThePower() lets a live
// object read them from a directory of made-up power supplies. initTestCase() runs before both and
// points the environment into the temporary folder, which the rows then share.
class TestVisibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rule_data();
    void rule();
    void followsThePower_data();
    void followsThePower();

private:
    // Lives as long as the test object, so supply files written by one row are still there for the
    // next.
    QTemporaryDir m_folder;
};

namespace {

// Makes missing parent directories and truncates, so the file holds just this line. The file
// closes on return, which flushes it for readers. A failed open returns from here only: the test
// is marked failed, but the caller runs on.
void writeLine(const QString &path, const QByteArray &line)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line + '\n');
}

} // namespace

void TestVisibility::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // No login manager here: the session is never locked.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_folder.filePath("no-bus")));
    // The same path followsThePower() builds for itself; the two must agree. Nothing exists there
    // until writeLine() makes it.
    qputenv("CORVANE_POWER_SUPPLY_DIR", QFile::encodeName(m_folder.filePath("supplies")));
}

void TestVisibility::rule_data()
{
    QTest::addColumn<bool>("onBattery");
    QTest::addColumn<bool>("runOnBattery");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("blanked");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<bool>("draws");

    QTest::newRow("seen, on mains") << false << false << false << false << false << true;
    QTest::newRow("on battery") << true << false << false << false << false << false;
    QTest::newRow("on battery, asked to run") << true << true << false << false << false << true;
    QTest::newRow("asked to run, on mains") << false << true << false << false << false << true;
    QTest::newRow("locked") << false << false << true << false << false << false;
    // Asking to run on battery lifts the battery's objection alone: with onBattery, runOnBattery
    // and locked all true, the window still doesn't draw.
    QTest::newRow("locked, asked to run on battery") << true << true << true << false << false << false;
    QTest::newRow("blanked") << false << false << false << true << false << false;
    QTest::newRow("covered") << false << false << false << false << true << false;
    QTest::newRow("covered, asked to run on battery") << true << true << false << false << true << false;
    QTest::newRow("everything at once") << true << false << true << true << true << false;
}

void TestVisibility::rule()
{
    Visibility::Facts facts;
    QFETCH(bool, onBattery);
    QFETCH(bool, runOnBattery);
    QFETCH(bool, locked);
    QFETCH(bool, blanked);
    QFETCH(bool, covered);
    QFETCH(bool, draws);
    facts.onBattery = onBattery;
    facts.runOnBattery = runOnBattery;
    facts.locked = locked;
    facts.blanked = blanked;
    facts.covered = covered;
    QCOMPARE(Visibility::draws(facts), draws);
}

void TestVisibility::followsThePower_data()
{
    QTest::addColumn<bool>("runOnBattery");
    QTest::newRow("sleeps on battery") << false;
    QTest::newRow("asked to run on battery") << true;
}

void TestVisibility::followsThePower()
{
    QFETCH(bool, runOnBattery);
    const QString supplies = m_folder.filePath("supplies");
    // All four files are written afresh, since the row before left the mains at 1 and the battery
    // charging.
    writeLine(supplies + "/AC/type", "Mains");
    writeLine(supplies + "/AC/online", "0");
    writeLine(supplies + "/BAT0/type", "Battery");
    writeLine(supplies + "/BAT0/status", "Discharging");

    // Declared before the Visibility that watches it, so it is destroyed after it.
    QWindow window;
    window.resize(64, 64);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The test's own X server: the window is also watched for cover.
    Platform platform;
    platform.windowSystem = Platform::WindowSystem::X11;
    Visibility visibility(Visibility::wallpaper(runOnBattery), platform);
    visibility.watch({&window});
    // On battery the expected answer is the option itself: false sleeps, true draws.
    QCOMPARE(visibility.draws(&window), runOnBattery);

    // Set up before the supplies change, so that no signal is missed.
    QSignalSpy changed(&visibility, &Visibility::changed);
    writeLine(supplies + "/AC/online", "1");
    writeLine(supplies + "/BAT0/status", "Charging");
    // Polls for up to ten seconds while events are processed; with runOnBattery true it already
    // holds at the first look.
    QTRY_VERIFY_WITH_TIMEOUT(visibility.draws(&window), 10000);
    // Told of it where the power counts; a window that draws on battery
    // anyway follows no power supply at all.
    if (!runOnBattery)
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 10000);
}

QTEST_MAIN(TestVisibility)
#include "tst_visibility.moc"
