#include "view/timing/SceneClock.h"

#include <QtTest>

#include <cmath>
#include <cstring>

// The rule from running time to scene time, as a pure function: exactly the
// plain clock for the first hours, small and smooth for a year, and restarts
// that are rare and fade through black.
namespace {

const double hour = 3600.0 * 1000.0;
const double day = 24.0 * hour;
const double tick = 25.0; // the view asks for a frame every 25 ms

quint32 bits(float value)
{
    quint32 result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

// The largest scene time the first run reaches.
float firstRunEnd()
{
    return float(SceneClock::restartPeriod) * 0.0005f;
}

}

class TestSceneClock : public QObject
{
    Q_OBJECT

private slots:
    void plainClockUntilFirstFade();
    void lateTimes_data();
    void lateTimes();
    void restart_data();
    void restart();
    void restartsAreRare();
};

// Every millisecond before the first fade gets the very float an unbroken
// clock gave, 0.0005 per millisecond, at full brightness. That fade comes
// after four hours, and long before the twelfth, when a plain float clock
// starts to spoil the picture.
void TestSceneClock::plainClockUntilFirstFade()
{
    qint64 elapsed = 0;
    for (; elapsed < 12 * hour && SceneClock::at(double(elapsed)).brightness == 1.0f; ++elapsed) {
        const SceneMoment moment = SceneClock::at(double(elapsed));
        const float plain = static_cast<float>(elapsed) * 0.0005f;
        if (bits(moment.time) != bits(plain))
            QFAIL(qPrintable(QStringLiteral("%1 ms: %2, plain clock %3").arg(elapsed).arg(moment.time).arg(plain)));
    }
    QVERIFY2(elapsed >= 4 * hour && elapsed < 8 * hour, qPrintable(QStringLiteral("first fade after %1 ms").arg(elapsed)));
}

void TestSceneClock::lateTimes_data()
{
    QTest::addColumn<double>("elapsed");
    QTest::newRow("6 hours") << 6 * hour;
    QTest::newRow("1 day") << day;
    QTest::newRow("3 days and 0.5 ms") << 3 * day + 0.5;
    QTest::newRow("1 week") << 7 * day;
    QTest::newRow("30 days") << 30 * day;
    QTest::newRow("1 year") << 365 * day;
    QTest::newRow("1 year and 123.25 ms") << 365 * day + 123.25;
    QTest::newRow("10 years") << 3652 * day;
}

// Late in a long run the scene time stays within the first run's range,
// still moves by one tick's worth per tick, and is the first run's time for
// the same moment since the last restart, to the last bit.
void TestSceneClock::lateTimes()
{
    QFETCH(double, elapsed);
    const SceneMoment moment = SceneClock::at(elapsed);
    QVERIFY2(moment.time >= 0.0f && moment.time <= firstRunEnd(), qPrintable(QString::number(moment.time)));
    QCOMPARE(moment.brightness, 1.0f);

    const float step = SceneClock::at(elapsed + tick).time - moment.time;
    QVERIFY2(std::abs(step - 0.0125f) <= 0.001f, qPrintable(QStringLiteral("a tick moves %1").arg(step)));

    const double period = double(SceneClock::restartPeriod);
    const double sinceRestart = elapsed - std::floor(elapsed / period) * period;
    QCOMPARE(bits(moment.time), bits(SceneClock::at(sinceRestart).time));
}

void TestSceneClock::restart_data()
{
    QTest::addColumn<qint64>("count"); // restarts so far
    QTest::newRow("first") << qint64(1);
    QTest::newRow("second") << qint64(2);
    QTest::newRow("after a year") << qint64(1879);
    QTest::newRow("after ten years") << qint64(18800);
}

// Around a restart, millisecond by millisecond: the brightness falls
// smoothly to 0 and rises again within about a second; the time runs on
// smoothly and jumps back only while the picture is black.
void TestSceneClock::restart()
{
    QFETCH(qint64, count);
    const double restart = double(count * SceneClock::restartPeriod);
    const double start = restart - 2000.0;
    const double end = restart + 2000.0;

    int jumps = 0;
    int dimmed = 0;
    SceneMoment previous = SceneClock::at(start);
    QCOMPARE(previous.brightness, 1.0f);
    for (double elapsed = start + 1.0; elapsed <= end; elapsed += 1.0) {
        const SceneMoment moment = SceneClock::at(elapsed);
        const QString where = QStringLiteral("%1 ms from the restart").arg(elapsed - restart);
        if (moment.brightness < 1.0f)
            ++dimmed;
        QVERIFY2(std::abs(moment.brightness - previous.brightness) <= 0.004f, qPrintable(where));
        if (elapsed <= restart)
            QVERIFY2(moment.brightness <= previous.brightness, qPrintable(where));
        else
            QVERIFY2(moment.brightness >= previous.brightness, qPrintable(where));

        // A millisecond is 0.0005, rounded to the float spacing of up to 0.001.
        const float step = moment.time - previous.time;
        if (step < 0.0f || step > 0.0015f) {
            ++jumps;
            QVERIFY2(moment.time < 0.01f && previous.time > firstRunEnd() - 0.01f, qPrintable(where));
            QVERIFY2(previous.brightness <= 0.001f && moment.brightness <= 0.001f, qPrintable(where));
        }
        previous = moment;
    }
    QCOMPARE(jumps, 1);
    QCOMPARE(SceneClock::at(restart).brightness, 0.0f);
    QVERIFY2(dimmed >= 800 && dimmed <= 1500, qPrintable(QStringLiteral("dimmed for %1 ms").arg(dimmed)));
}

// Over three days, every tenth of a second: the first fade comes after at
// least two hours, and the fades are at least four hours apart.
void TestSceneClock::restartsAreRare()
{
    QVector<double> fades;
    bool dimmed = false;
    for (qint64 step = 0; step <= qint64(3 * day / 100.0); ++step) {
        const double elapsed = step * 100.0;
        const bool now = SceneClock::at(elapsed).brightness < 1.0f;
        if (now && !dimmed)
            fades.append(elapsed);
        dimmed = now;
    }
    QVERIFY(fades.size() >= 3);
    QVERIFY2(fades.first() >= 2 * hour, qPrintable(QString::number(fades.first())));
    for (int i = 1; i < fades.size(); ++i)
        QVERIFY2(fades[i] - fades[i - 1] >= 4 * hour, qPrintable(QString::number(fades[i] - fades[i - 1])));
}

QTEST_APPLESS_MAIN(TestSceneClock)
#include "tst_sceneclock.moc"
