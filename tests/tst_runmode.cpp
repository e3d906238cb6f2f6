#include "app/RunMode.h"

#include <QtTest>

Q_DECLARE_METATYPE(RunMode)

class TestRunMode : public QObject
{
    Q_OBJECT

private slots:
    void selects_data();
    void selects();
    void configurationOwner_data();
    void configurationOwner();
};

void TestRunMode::selects_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<RunMode>("mode");

    const QString program = QStringLiteral("Corvane.scr");
    QTest::newRow("no argument") << QStringList{program} << RunMode::Configuration;
    QTest::newRow("/s") << QStringList{program, "/s"} << RunMode::Saver;
    QTest::newRow("-s") << QStringList{program, "-s"} << RunMode::Saver;
    QTest::newRow("/S") << QStringList{program, "/S"} << RunMode::Saver;
    QTest::newRow("xs") << QStringList{program, "xs"} << RunMode::Saver;
    QTest::newRow("/p 123") << QStringList{program, "/p", "123"} << RunMode::Preview;
    QTest::newRow("-P 123") << QStringList{program, "-P", "123"} << RunMode::Preview;
    QTest::newRow("/p without handle") << QStringList{program, "/p"} << RunMode::Preview;
    QTest::newRow("/c") << QStringList{program, "/c"} << RunMode::Configuration;
    QTest::newRow("/c:1234") << QStringList{program, "/c:1234"} << RunMode::Configuration;
    QTest::newRow("/a") << QStringList{program, "/a"} << RunMode::Configuration;
    QTest::newRow("s alone") << QStringList{program, "s"} << RunMode::Configuration;
    QTest::newRow("empty") << QStringList{program, ""} << RunMode::Configuration;
    // U+0173 lower-cases to itself and has no Latin-1 value; U+017F (long s)
    // must not fold to 's' either.
    QTest::newRow("above U+00FF") << QStringList{program, QStringLiteral("/\u0173")} << RunMode::Configuration;
    QTest::newRow("long s") << QStringList{program, QStringLiteral("/\u017f")} << RunMode::Configuration;
    QTest::newRow("Latin-1 capital") << QStringList{program, QStringLiteral("/\u00c0")} << RunMode::Configuration;
    QTest::newRow("extra arguments ignored") << QStringList{program, "/s", "/p", "5", "/c"} << RunMode::Saver;
    QTest::newRow("only second char counts") << QStringList{program, "/sp"} << RunMode::Saver;
    QTest::newRow("mode in second argument ignored") << QStringList{program, "/x", "/s"} << RunMode::Configuration;
}

void TestRunMode::selects()
{
    QFETCH(QStringList, arguments);
    QFETCH(RunMode, mode);
    QCOMPARE(selectRunMode(arguments), mode);
}

void TestRunMode::configurationOwner_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("owner");

    const QString program = QStringLiteral("Corvane.scr");
    QTest::newRow("/c:1234") << QStringList{program, "/c:1234"} << "1234";
    QTest::newRow("-C:77") << QStringList{program, "-C:77"} << "77";
    QTest::newRow("/c") << QStringList{program, "/c"} << "";
    QTest::newRow("/c 1234") << QStringList{program, "/c", "1234"} << "";
    QTest::newRow("/c:") << QStringList{program, "/c:"} << "";
    QTest::newRow("/cx1234") << QStringList{program, "/cx1234"} << "";
    QTest::newRow("no argument") << QStringList{program} << "";
}

void TestRunMode::configurationOwner()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, owner);
    QCOMPARE(::configurationOwner(arguments), owner);
}

QTEST_APPLESS_MAIN(TestRunMode)
#include "tst_runmode.moc"
