/*
 * Checks how readCommand turns a program's argument list into a mode and a window string. Each
 * test slot is paired with a _data slot that fills a table, and Qt Test runs the slot once per
 * row, fetching the columns by name. The rows share no state, so a new case needs only a new row.
 */
#include "core/command/Command.h"

#include <QtTest>

// QTest keeps table cells by meta-type, so Mode must be declared here, ahead of the addColumn and
// QFETCH calls that use it.
Q_DECLARE_METATYPE(Mode)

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
    QTest::addColumn<Mode>("mode");

    // Stands in the list's first place, as argv[0] does, so the mode is looked for in the entry
    // after it.
    const QString program = QStringLiteral("Corvane.scr");
    QTest::newRow("no argument") << QStringList{program} << Mode::Configuration;
    QTest::newRow("/s") << QStringList{program, "/s"} << Mode::Saver;
    QTest::newRow("-s") << QStringList{program, "-s"} << Mode::Saver;
    QTest::newRow("/S") << QStringList{program, "/S"} << Mode::Saver;
    // The first character is not checked: "xs" selects by its second, while "s" alone has no
    // second character and falls back to Configuration.
    QTest::newRow("xs") << QStringList{program, "xs"} << Mode::Saver;
    QTest::newRow("/p 123") << QStringList{program, "/p", "123"} << Mode::Preview;
    QTest::newRow("-P 123") << QStringList{program, "-P", "123"} << Mode::Preview;
    QTest::newRow("/p without handle") << QStringList{program, "/p"} << Mode::Preview;
    QTest::newRow("/c") << QStringList{program, "/c"} << Mode::Configuration;
    QTest::newRow("/c:1234") << QStringList{program, "/c:1234"} << Mode::Configuration;
    QTest::newRow("/a") << QStringList{program, "/a"} << Mode::Configuration;
    QTest::newRow("s alone") << QStringList{program, "s"} << Mode::Configuration;
    QTest::newRow("empty") << QStringList{program, ""} << Mode::Configuration;
    // U+0173 lower-cases to itself and has no Latin-1 value; U+017F (long s)
    // must not fold to 's' either.
    QTest::newRow("above U+00FF") << QStringList{program, QStringLiteral("/\u0173")} << Mode::Configuration;
    QTest::newRow("long s") << QStringList{program, QStringLiteral("/\u017f")} << Mode::Configuration;
    QTest::newRow("Latin-1 capital") << QStringList{program, QStringLiteral("/\u00c0")} << Mode::Configuration;
    QTest::newRow("extra arguments ignored") << QStringList{program, "/s", "/p", "5", "/c"} << Mode::Saver;
    QTest::newRow("only second char counts") << QStringList{program, "/sp"} << Mode::Saver;
    QTest::newRow("mode in second argument ignored") << QStringList{program, "/x", "/s"} << Mode::Configuration;
}

void TestRunMode::selects()
{
    QFETCH(QStringList, arguments);
    QFETCH(Mode, mode);
    QCOMPARE(readCommand(arguments).mode, mode);
}

void TestRunMode::configurationOwner_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("owner");

    const QString program = QStringLiteral("Corvane.scr");
    QTest::newRow("/c:1234") << QStringList{program, "/c:1234"} << "1234";
    QTest::newRow("-C:77") << QStringList{program, "-C:77"} << "77";
    QTest::newRow("/c") << QStringList{program, "/c"} << "";
    // Unlike the preview's host, the owner counts only when joined to the switch by a colon; a
    // separate argument is not taken.
    QTest::newRow("/c 1234") << QStringList{program, "/c", "1234"} << "";
    QTest::newRow("/c:") << QStringList{program, "/c:"} << "";
    QTest::newRow("/cx1234") << QStringList{program, "/cx1234"} << "";
    QTest::newRow("no argument") << QStringList{program} << "";
    // The preview's host is the argument after the mode.
    QTest::newRow("/p 123: the host") << QStringList{program, "/p", "123"} << "123";
    QTest::newRow("/p alone") << QStringList{program, "/p"} << "";
}

void TestRunMode::configurationOwner()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, owner);
    // QString compares null and empty as equal, so the "" rows accept either.
    QCOMPARE(readCommand(arguments).window, owner);
}

QTEST_APPLESS_MAIN(TestRunMode)
#include "tst_runmode.moc"
