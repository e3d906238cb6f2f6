/*
 * Checks how compiler-style date strings become a QDate and how the settings dialog words the age
 * of a build. Each _data function fills a table whose rows Qt Test feeds one by one to the
 * function of the same name. The dates in the wording rows are fixed, so those results don't
 * depend on the day of the run; the last check reads the date built into the program and the real
 * clock.
 */
#include "ui/BuildDate.h"
#include "ui/QtSettings.h"

#include <QtTest>

class TestBuildDate : public QObject
{
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void line_data();
    void line();
    void ownBuildDateIsReal();
};

void TestBuildDate::parses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");

    QTest::newRow("two-digit day") << "Oct 12 2020" << QDate(2020, 10, 12);
    // __DATE__ pads a one-digit day with a second space, so this is the form seen on the first
    // nine days of a month.
    QTest::newRow("day below 10, doubled space") << "Oct  2 2020" << QDate(2020, 10, 2);
    QTest::newRow("first month") << "Jan  1 2021" << QDate(2021, 1, 1);
    QTest::newRow("last month") << "Dec 31 1999" << QDate(1999, 12, 31);
    QTest::newRow("leap day") << "Feb 29 2024" << QDate(2024, 2, 29);
    QTest::newRow("upper-case month") << "OCT 12 2020" << QDate();
    QTest::newRow("lower-case month") << "oct 12 2020" << QDate();
    QTest::newRow("unknown month") << "Okt 12 2020" << QDate();
    QTest::newRow("no such day") << "Feb 30 2021" << QDate();
    QTest::newRow("day not a number") << "Oct xx 2020" << QDate();
    QTest::newRow("two parts") << "Oct 12" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestBuildDate::parses()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const QDate parsed = parseBuildDate(text);
    // Rejected texts expect a null QDate, so a text wrongly accepted already fails here.
    QCOMPARE(parsed.isValid(), date.isValid());
    QCOMPARE(parsed, date);
}

void TestBuildDate::line_data()
{
    QTest::addColumn<QDate>("built");
    QTest::addColumn<int>("daysLater");
    QTest::addColumn<QString>("text");

    // main() runs the test in the C locale, whose names are English.
    const QDate monday(2020, 10, 12);
    QTest::newRow("same day") << monday << 0 << "Built today, Monday, 12 October 2020";
    QTest::newRow("one day later") << monday << 1 << "Built yesterday, Monday, 12 October 2020";
    QTest::newRow("two days later") << monday << 2 << "Built on Monday, 12 October 2020, 2 days ago";
    // Today is then 9 October 2020, and the count keeps its minus sign.
    QTest::newRow("clock three days behind") << monday << -3 << "Built on Monday, 12 October 2020, -3 days ago";
    // 366 days after 12 October 2020 is 13 October 2021; the age stays in days however large.
    QTest::newRow("a year later") << monday << 366 << "Built on Monday, 12 October 2020, 366 days ago";
    QTest::newRow("day below 10") << QDate(2020, 10, 2) << 0 << "Built today, Friday, 2 October 2020";
    QTest::newRow("invalid build date") << QDate() << 0 << "Build date unknown";
}

void TestBuildDate::line()
{
    QFETCH(QDate, built);
    QFETCH(int, daysLater);
    QFETCH(QString, text);
    // Adding days to an invalid date gives another invalid one, so that row gets a fixed, valid
    // today.
    const QDate today = built.isValid() ? built.addDays(daysLater) : QDate(2020, 10, 12);
    QCOMPARE(QtSettings::buildLine(built, today), text);
}

void TestBuildDate::ownBuildDateIsReal()
{
    QtSettings settings;
    const QDate built = settings.buildDate();
    QVERIFY(built.isValid());
    QVERIFY(built <= QDate::currentDate());
    QVERIFY(built.year() >= 2020);
}

int main(int argc, char **argv)
{
    // Weekday and month names as the C locale spells them, whatever the machine's.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    // Created after the variables are set, since Qt takes its system locale from the environment.
    QApplication application(argc, argv);
    TestBuildDate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_builddate.moc"
