// The command line as a screen saver daemon on X11 writes it, and the
// Windows mode arguments that must still reach the mode rule.

#include "core/command/Command.h"

#include <QtTest>

// Qt Test stores a table cell by its metatype, so a type of ours used as a column must be declared
// here, at global scope, ahead of the addColumn calls that name it.
Q_DECLARE_METATYPE(HackOptions::Target)
Q_DECLARE_METATYPE(Mode)

class TestHackOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs these slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row. Renaming one without the other leaves the test with no rows to
    // fetch.
    void readsOptions_data();
    void readsOptions();
    void readsWallpaperOptions_data();
    void readsWallpaperOptions();
    void readsOnIdleOptions_data();
    void readsOnIdleOptions();
    void rejectsInOneLine_data();
    void rejectsInOneLine();
    void leavesModeArgumentsAlone_data();
    void leavesModeArgumentsAlone();
    void helpNamesEveryOption_data();
    void helpNamesEveryOption();
};

namespace {

// readCommand takes the argument list with the program name in front, as main receives it. Without
// this entry a row's first argument would sit in the program's place.
const QString program = QStringLiteral("corvane");
using Target = HackOptions::Target;

// The command line is read as options, whatever their mode.
bool readAsOptions(const Command &command)
{
    // Saver, Preview and Configuration are left out, being the answers of the mode rule. A
    // rejected line may carry one of several modes, so rejectsInOneLine asks for this group and
    // not for one exact mode.
    return command.mode == Mode::Hack || command.mode == Mode::Wallpaper || command.mode == Mode::OnIdle
        || command.mode == Mode::Help;
}

} // namespace

// The columns after the arguments spell out the whole expected result, so a row also checks the
// defaults of the options it leaves out.
void TestHackOptions::readsOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Target>("target");
    // A cell must have exactly its column's type, hence quint64(0) in the rows: a plain 0 is an
    // int and Qt Test would refuse it.
    QTest::addColumn<quint64>("windowId");
    QTest::addColumn<int>("texture"); // -1: the settings file decides
    QTest::addColumn<bool>("fps");

    // One dash and two are the same option; this row and the next differ in nothing else.
    QTest::newRow("--root") << QStringList{"--root"} << Target::Root << quint64(0) << -1 << false;
    QTest::newRow("-root") << QStringList{"-root"} << Target::Root << quint64(0) << -1 << false;
    // 62914565 is 0x3c00005, so this row and the two after it name the same window in three
    // spellings.
    QTest::newRow("--window-id decimal") << QStringList{"--window-id", "62914565"} << Target::WindowId
                                         << quint64(62914565) << -1 << false;
    QTest::newRow("-window-id hex") << QStringList{"-window-id", "0x3c00005"} << Target::WindowId
                                    << quint64(0x3c00005) << -1 << false;
    QTest::newRow("upper-case hex") << QStringList{"--window-id", "0X3C00005"} << Target::WindowId
                                    << quint64(0x3c00005) << -1 << false;
    QTest::newRow("--window") << QStringList{"--window"} << Target::OwnWindow << quint64(0) << -1 << false;
    // An option that says nothing about the target is enough to have the line read as options, and
    // the target is then the same as with --window.
    QTest::newRow("no target: own window") << QStringList{"--fps"} << Target::OwnWindow << quint64(0) << -1 << true;
    // 0 is a texture like the others. Reading it as "not given" would give -1 in the comparison
    // and fail here.
    QTest::newRow("texture 0") << QStringList{"--root", "--texture", "0"} << Target::Root << quint64(0) << 0 << false;
    QTest::newRow("texture 5 first") << QStringList{"--texture", "5", "--root"} << Target::Root << quint64(0) << 5
                                     << false;
    QTest::newRow("-texture -fps") << QStringList{"-texture", "3", "-fps", "-root"} << Target::Root << quint64(0)
                                   << 3 << true;
    // The later --root replaces the target, but the 7 stays in windowId. Code that uses windowId
    // must therefore look at the target first.
    QTest::newRow("last target wins") << QStringList{"--window-id", "7", "--root"} << Target::Root << quint64(7)
                                      << -1 << false;
    // Repeating an option is no error; the later value replaces the earlier one.
    QTest::newRow("last texture wins") << QStringList{"--texture", "1", "--texture", "2"} << Target::OwnWindow
                                       << quint64(0) << 2 << false;
}

void TestHackOptions::readsOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(Target, target);
    QFETCH(quint64, windowId);
    QFETCH(int, texture);
    QFETCH(bool, fps);

    arguments.prepend(program);
    const Command command = readCommand(arguments);
    // Checked first, because a failed QCOMPARE prints both values and leaves the test: a row that
    // is refused by mistake then shows the reason and not a puzzling default.
    QCOMPARE(command.error, QString());
    QCOMPARE(command.mode, Mode::Hack);
    QCOMPARE(command.hack.target, target);
    QCOMPARE(command.hack.windowId, windowId);
    // -1 can stand for "not set" because it is no valid texture: rejectsInOneLine expects it to be
    // refused.
    QCOMPARE(command.hack.texture.value_or(-1), texture);
    QCOMPARE(command.hack.showFrameRate, fps);
}

// The same --texture and --fps as above, but with --wallpaper their values are expected in
// command.wallpaper.
void TestHackOptions::readsWallpaperOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("wallpaper");
    QTest::addColumn<int>("maxFps");
    QTest::addColumn<double>("maxScale");
    QTest::addColumn<bool>("runOnBattery");
    QTest::addColumn<int>("texture"); // -1: the settings file decides
    QTest::addColumn<bool>("fps");

    // The defaults: 15 frames a second, full scale, and no running on battery.
    QTest::newRow("light by default") << QStringList{"--wallpaper"} << true << 15 << 1.0 << false << -1 << false;
    // Without --wallpaper the mode is Hack, yet the wallpaper part still holds its defaults.
    QTest::newRow("no wallpaper") << QStringList{"--root"} << false << 15 << 1.0 << false << -1 << false;
    QTest::newRow("caps") << QStringList{"--wallpaper", "--max-fps", "30", "--max-scale", "0.5"} << true << 30
                          << 0.5 << false << -1 << false;
    // The lower ends of both ranges: 1 frame a second and 0.015625, which is 1/64. The caps stand
    // before -wallpaper, so whether a cap lacks its --wallpaper can be judged only after the whole
    // line is read.
    QTest::newRow("caps first, one dash") << QStringList{"-max-fps", "1", "-max-scale", "0.015625", "-wallpaper"}
                                          << true << 1 << 0.015625 << false << -1 << false;
    QTest::newRow("highest rate") << QStringList{"--wallpaper", "--max-fps", "60"} << true << 60 << 1.0 << false
                                  << -1 << false;
    // --run-on-battery takes no value: the word after it must be read as the next option and not
    // swallowed.
    QTest::newRow("on battery, with a texture") << QStringList{"--wallpaper", "--run-on-battery", "--texture", "2"}
                                                << true << 15 << 1.0 << true << 2 << false;
    // --texture and --fps are met before the line is known to ask for a wallpaper, and must still
    // end up in its options.
    QTest::newRow("frame rate shown, texture first") << QStringList{"--texture", "5", "--fps", "--wallpaper"}
                                                     << true << 15 << 1.0 << false << 5 << true;
}

void TestHackOptions::readsWallpaperOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, wallpaper);
    QFETCH(int, maxFps);
    QFETCH(double, maxScale);
    QFETCH(bool, runOnBattery);
    QFETCH(int, texture);
    QFETCH(bool, fps);

    arguments.prepend(program);
    const Command command = readCommand(arguments);
    QCOMPARE(command.error, QString());
    QCOMPARE(command.mode, wallpaper ? Mode::Wallpaper : Mode::Hack);
    QCOMPARE(command.wallpaper.maxFramesPerSecond, maxFps);
    // QCOMPARE allows doubles a tiny relative error, so the scales in the table need not be exact
    // in binary.
    QCOMPARE(command.wallpaper.maxRenderScale, maxScale);
    QCOMPARE(command.wallpaper.runOnBattery, runOnBattery);
    QCOMPARE(command.wallpaper.texture.value_or(-1), texture);
    QCOMPARE(command.wallpaper.showFrameRate, fps);
}

void TestHackOptions::readsOnIdleOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onIdle");
    QTest::addColumn<int>("seconds");

    // Four minutes: before GNOME's five, after which it blanks the screen.
    QTest::newRow("four minutes by default") << QStringList{"--on-idle"} << true << 240;
    // idleSeconds holds its default even when no watcher was asked for.
    QTest::newRow("no watcher") << QStringList{"--root"} << false << 240;
    // As with the caps, --after may come before the switch it depends on.
    QTest::newRow("after, first, one dash") << QStringList{"-after", "2", "-on-idle"} << true << 2;
    QTest::newRow("shortest") << QStringList{"--on-idle", "--after", "1"} << true << 1;
    // 86400 is 24 * 60 * 60, the largest value accepted; 86401 is in the table of rejected lines.
    QTest::newRow("a day") << QStringList{"--on-idle", "--after", "86400"} << true << 86400;
}

void TestHackOptions::readsOnIdleOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onIdle);
    QFETCH(int, seconds);

    arguments.prepend(program);
    const Command command = readCommand(arguments);
    QCOMPARE(command.error, QString());
    QCOMPARE(command.mode, onIdle ? Mode::OnIdle : Mode::Hack);
    QCOMPARE(command.onIdle.idleSeconds, seconds);
}

// For a bad value or an unknown word the message must quote it as typed; for a missing value or
// options that don't go together it must name the option.
void TestHackOptions::rejectsInOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("names"); // what the message must show

    QTest::newRow("texture 6") << QStringList{"--root", "--texture", "6"} << "\"6\"";
    // The word after --texture is its value even when it starts with a dash, so the complaint is
    // about "-1" as a texture and not as an unknown option.
    QTest::newRow("texture -1") << QStringList{"--texture", "-1", "--root"} << "\"-1\"";
    QTest::newRow("texture text") << QStringList{"--texture", "snow"} << "\"snow\"";
    QTest::newRow("texture missing") << QStringList{"--root", "--texture"} << "--texture";
    QTest::newRow("window id missing") << QStringList{"--window-id"} << "--window-id";
    // The whole word must be a number; reading the leading 12 and dropping the rest would pick
    // some other window.
    QTest::newRow("window id text") << QStringList{"--window-id", "12ab"} << "\"12ab\"";
    QTest::newRow("bare 0x") << QStringList{"--window-id", "0x"} << "\"0x\"";
    // X11 uses 0 for "no window", so it is refused in decimal and in hex although it parses.
    QTest::newRow("window id 0") << QStringList{"--window-id", "0"} << "\"0\"";
    QTest::newRow("window id 0x0") << QStringList{"-window-id", "0x0"} << "\"0x0\"";
    // Common number parsers accept a leading plus sign, so a successful conversion alone is not
    // enough to accept the word.
    QTest::newRow("signed window id") << QStringList{"-window-id", "+5"} << "\"+5\"";
    // This is 2 to the power of 64, one more than a quint64 can hold. It must be refused and not
    // wrap round to 0.
    QTest::newRow("window id beyond 64 bits") << QStringList{"--window-id", "18446744073709551616"}
                                              << "\"18446744073709551616\"";
    // Two dashes mark an option even when the name is unknown. A single unknown dash word in first
    // place goes to the mode rule instead, as "-rooted" shows further down.
    QTest::newRow("unknown double dash") << QStringList{"--frobnicate"} << "\"--frobnicate\"";
    QTest::newRow("unknown after --root") << QStringList{"--root", "--delay", "10"} << "\"--delay\"";
    // The first argument decides how the line is read. After --root, "/s" is just an unknown word,
    // while "/s --root" is still the saver.
    QTest::newRow("mode argument after --root") << QStringList{"--root", "/s"} << "\"/s\"";
    QTest::newRow("single dash after --root") << QStringList{"--root", "-s"} << "\"-s\"";
    // The quotes are part of the expected text: a bare 0 would also be found in a message that
    // merely mentions 60.
    QTest::newRow("max fps 0") << QStringList{"--wallpaper", "--max-fps", "0"} << "\"0\"";
    QTest::newRow("max fps 61") << QStringList{"--wallpaper", "--max-fps", "61"} << "\"61\"";
    // Fractions are refused, not cut down to 7.
    QTest::newRow("max fps fraction") << QStringList{"--wallpaper", "--max-fps", "7.5"} << "\"7.5\"";
    QTest::newRow("max fps missing") << QStringList{"--wallpaper", "--max-fps"} << "--max-fps";
    QTest::newRow("max scale 0") << QStringList{"--wallpaper", "--max-scale", "0"} << "\"0\"";
    QTest::newRow("max scale above 1") << QStringList{"--wallpaper", "--max-scale", "1.5"} << "\"1.5\"";
    QTest::newRow("max scale text") << QStringList{"--wallpaper", "--max-scale", "half"} << "\"half\"";
    QTest::newRow("max scale nan") << QStringList{"--wallpaper", "--max-scale", "nan"} << "\"nan\"";
    // The value 10 is in range, so what is wrong here is the missing --wallpaper.
    QTest::newRow("cap without --wallpaper") << QStringList{"--root", "--max-fps", "10"} << "--max-fps";
    QTest::newRow("battery without --wallpaper") << QStringList{"--run-on-battery"} << "--run-on-battery";
    // A wallpaper can't be combined with a target. In this row and the next the message names the
    // target option, whichever of the two comes first.
    QTest::newRow("wallpaper on the root window") << QStringList{"--wallpaper", "--root"} << "--root";
    QTest::newRow("wallpaper in a window") << QStringList{"--window-id", "7", "--wallpaper"} << "--window-id";
    QTest::newRow("after 0") << QStringList{"--on-idle", "--after", "0"} << "\"0\"";
    QTest::newRow("after beyond a day") << QStringList{"--on-idle", "--after", "86401"} << "\"86401\"";
    QTest::newRow("after fraction") << QStringList{"--on-idle", "--after", "2.5"} << "\"2.5\"";
    QTest::newRow("after missing") << QStringList{"--on-idle", "--after"} << "--after";
    QTest::newRow("after without --on-idle") << QStringList{"--root", "--after", "10"} << "--after";
    // The watcher accepts none of the other options tried here, even with valid values, and the
    // message names the one that doesn't belong.
    QTest::newRow("watcher with a wallpaper") << QStringList{"--on-idle", "--wallpaper"} << "--wallpaper";
    QTest::newRow("watcher with a texture") << QStringList{"--texture", "2", "--on-idle"} << "--texture";
    QTest::newRow("watcher on the root window") << QStringList{"--on-idle", "--after", "5", "--root"} << "--root";
    QTest::newRow("wallpaper, then the watcher") << QStringList{"--wallpaper", "--on-idle"} << "--wallpaper";
    // Help must stand alone on the line, whether it comes first or last.
    QTest::newRow("help with an option") << QStringList{"--help", "--root"} << "--help";
    QTest::newRow("help after an option") << QStringList{"--root", "-help"} << "-help";
}

void TestHackOptions::rejectsInOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, names);

    arguments.prepend(program);
    const Command command = readCommand(arguments);
    QVERIFY(readAsOptions(command));
    const QString error = command.error;
    // A line accepted by mistake fails here too, since an empty error contains none of the
    // expected texts.
    QVERIFY2(error.contains(names), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
}

void TestHackOptions::leavesModeArgumentsAlone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Mode>("mode");

    QTest::newRow("no argument") << QStringList{} << Mode::Configuration;
    QTest::newRow("/s") << QStringList{"/s"} << Mode::Saver;
    QTest::newRow("-s") << QStringList{"-s"} << Mode::Saver;
    // The handle is there because a preview line carries one; what is compared is the mode alone.
    QTest::newRow("/p handle") << QStringList{"/p", "123"} << Mode::Preview;
    QTest::newRow("-c") << QStringList{"-c"} << Mode::Configuration;
    QTest::newRow("/c:1234") << QStringList{"/c:1234"} << Mode::Configuration;
    QTest::newRow("hack options after the mode") << QStringList{"/s", "--root"} << Mode::Saver;
    // An option must match as a whole word: starting with "-root" does not make this one, so it
    // falls to the mode rule, which answers with Configuration.
    QTest::newRow("single dash, not an option") << QStringList{"-rooted"} << Mode::Configuration;
    QTest::newRow("no dash") << QStringList{"root"} << Mode::Configuration;
}

void TestHackOptions::leavesModeArgumentsAlone()
{
    QFETCH(QStringList, arguments);
    QFETCH(Mode, mode);

    arguments.prepend(program);
    QCOMPARE(readCommand(arguments).mode, mode);
}

void TestHackOptions::helpNamesEveryOption_data()
{
    // The space at the end of each pattern keeps "--window " from matching the line of
    // --window-id.
    QTest::addColumn<QString>("line"); // the start of the option's line
    QTest::addColumn<QString>("range"); // what the line must also say; empty for none

    QTest::newRow("root") << "--root " << "";
    QTest::newRow("window-id") << "--window-id ID " << "";
    QTest::newRow("window") << "--window " << "";
    QTest::newRow("texture") << "--texture N " << "0 to 5";
    QTest::newRow("fps") << "--fps " << "";
    QTest::newRow("wallpaper") << "--wallpaper " << "";
    // The limits and the default repeat those in the tables above, so a changed range has to be
    // changed in both places.
    QTest::newRow("max-fps") << "--max-fps N " << "1 to 60, 15 when not given";
    QTest::newRow("max-scale") << "--max-scale N " << "0.015625 to 1, 1 when not given";
    QTest::newRow("run-on-battery") << "--run-on-battery " << "--wallpaper";
    QTest::newRow("on-idle") << "--on-idle " << "";
    QTest::newRow("after") << "--after N " << "1 to 86400, 240 when not given (with --on-idle)";
    QTest::newRow("help") << "--help " << "";
    QTest::newRow("saver") << "/s " << "full screen";
    QTest::newRow("preview") << "/p WINDOW " << "";
    QTest::newRow("dialog") << "/c, nothing " << "/c:WINDOW";
}

void TestHackOptions::helpNamesEveryOption()
{
    QFETCH(QString, line);
    QFETCH(QString, range);

    const Command command = readCommand({program, QStringLiteral("--help")});
    QCOMPARE(command.mode, Mode::Help);
    QCOMPARE(command.error, QString());
    const QStringList lines = optionsHelp().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 15 rows in the table, the usage line and two more make 18. A new option needs a row above
    // and a higher count here.
    QCOMPARE(lines.size(), 18);
    QVERIFY(lines.first().startsWith(QStringLiteral("Usage: ")));
    QStringList found;
    // trimmed() removes the indent but also spaces at the end, so a pattern ending in a space
    // matches only if some text follows the option.
    for (const QString &text : lines)
        if (text.trimmed().startsWith(line))
            found << text;
    // None means the option is missing from the help, two that it is described twice.
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().contains(range), qPrintable(found.first()));
}

// No application object is made: the arguments come from the tables, not from the process.
QTEST_APPLESS_MAIN(TestHackOptions)
#include "tst_hackoptions.moc"
