/*
 * Reads the command line in one of two ways: as a list of options, or by the second character of
 * the first argument. The options are rows of one table, which supplies the lookup, the value
 * ranges, the presets, the effect on the Command and the help text. Reading a list applies the
 * presets first, then each option in the order given, and checks which options go together only
 * once the whole list is read. A problem comes back as text in the Command's error; nothing is
 * printed here.
 */
#include "core/command/Command.h"

#include "core/command/WindowHandle.h"
#include "core/settings/PinnedScale.h"
#include "core/settings/Textures.h"

namespace {

enum class Takes { Nothing, WindowId, Integer, Scale };

// Where an option goes; an option that names a mode goes with that mode.
enum Modes {
    ForHack = 1,
    ForWallpaper = 2,
    ForBoth = ForHack | ForWallpaper,
    Alone = 4,
    // Set on an option that itself selects a mode. It makes the value differ from the plain one:
    // --wallpaper is 2 | 8 = 10, so a comparison with ForWallpaper (2) finds only the options that
    // depend on --wallpaper, not --wallpaper itself.
    NamesMode = 8,
    ForOnIdle = 16,
};

struct Option
{
    const char *name;
    int modes;          // where it goes: the hack, the wallpaper, both, or on its own
    Takes takes;
    const char *what;   // the value, as help and errors name it
    double least;       // a number's range
    double most;
    double preset;      // a number's value when the option is not given; negative for none
    const char *help;
    // Gets 0 for an option without a number, and for a window id, which readOptions stores itself.
    void (*apply)(Command &command, double number);
};

// Every option, each accepted with one dash or two.
const Option options[] = {
    {"root", ForHack, Takes::Nothing, nullptr, 0, 0, -1,
     "draw on the root window, or the one XSCREENSAVER_WINDOW names",
     [](Command &c, double) { c.hack.target = HackOptions::Target::Root; }},
    {"window-id", ForHack, Takes::WindowId, "window id", 0, 0, -1,
     "draw inside this window (decimal or 0x hex)",
     [](Command &c, double) { c.hack.target = HackOptions::Target::WindowId; }},
    {"window", ForHack, Takes::Nothing, nullptr, 0, 0, -1, "draw in a window of our own (the default)",
     [](Command &c, double) { c.hack.target = HackOptions::Target::OwnWindow; }},
    {"texture", ForBoth, Takes::Integer, "texture", 0, Textures::count - 1, -1,
     "the terrain's texture for this run; the settings file's when not given",
     [](Command &c, double n) { c.hack.texture = c.wallpaper.texture = int(n); }},
    {"fps", ForBoth, Takes::Nothing, nullptr, 0, 0, -1, "show the frame rate over the picture",
     [](Command &c, double) { c.hack.showFrameRate = c.wallpaper.showFrameRate = true; }},
    {"wallpaper", ForWallpaper | NamesMode, Takes::Nothing, nullptr, 0, 0, -1,
     "the river as the desktop's background, under every window",
     [](Command &c, double) { c.mode = Mode::Wallpaper; }},
    // A background needs no more; a compositor rarely shows more.
    {"max-fps", ForWallpaper, Takes::Integer, "frame rate", 1, 60, 15, "the wallpaper's frame rate at most",
     [](Command &c, double n) { c.wallpaper.maxFramesPerSecond = int(n); }},
    {"max-scale", ForWallpaper, Takes::Scale, "render scale", PinnedScale::smallest, 1, 1,
     "the wallpaper's render scale at most",
     [](Command &c, double n) { c.wallpaper.maxRenderScale = n; }},
    {"run-on-battery", ForWallpaper, Takes::Nothing, nullptr, 0, 0, -1,
     "keep the wallpaper drawing on battery (it sleeps there otherwise)",
     [](Command &c, double) { c.wallpaper.runOnBattery = true; }},
    {"on-idle", ForOnIdle | NamesMode, Takes::Nothing, nullptr, 0, 0, -1,
     "start the saver each time the session has been idle a while",
     [](Command &c, double) { c.mode = Mode::OnIdle; }},
    // A day: a longer wait is no saver at all. Four minutes: before GNOME's
    // five, after which it blanks the screen.
    {"after", ForOnIdle, Takes::Integer, "number of seconds", 1, 86400, 240,
     "the seconds of idle before the saver starts",
     [](Command &c, double n) { c.onIdle.idleSeconds = int(n); }},
    {"help", Alone | NamesMode, Takes::Nothing, nullptr, 0, 0, -1, "these lines",
     [](Command &c, double) { c.mode = Mode::Help; }},
};

// Gives a pointer into the static table, or null for an unknown name or an argument without a
// dash.
const Option *findOption(const QString &argument)
{
    QString name;
    if (argument.startsWith(QLatin1String("--")))
        name = argument.mid(2);
    else if (argument.startsWith(QLatin1Char('-')))
        name = argument.mid(1);
    else
        return nullptr;
    for (const Option &option : options)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Up to ten significant digits without trailing zeros: 1.0 / 64 reads 0.015625 and 86400 stays
// 86400.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// The value as a number in the option's range, or an error line.
QString readValue(const Option &option, const QString &argument, const QString &value, double &read)
{
    bool isNumber = false;
    switch (option.takes) {
    case Takes::Nothing:
        return QString();
    case Takes::WindowId:
        // The parser's 0 means failure, so an id of 0 is refused too. The id itself is not handed
        // back through read.
        if (HostWindow::parseHandle(value.toStdString()) != 0)
            return QString();
        return QStringLiteral("%1: %2 is not a window id (decimal or 0x hex)").arg(argument, quoted(value));
    case Takes::Integer:
        // toInt reports failure for text that overflows an int as well as for text that is no
        // number. With --max-fps, 60 passes and 61 gives the error "not a frame rate from 1 to
        // 60".
        read = value.toInt(&isNumber, 10);
        isNumber = isNumber && read >= option.least && read <= option.most;
        break;
    case Takes::Scale:
        read = value.toDouble(&isNumber);
        // The shared rule decides here, and it turns NaN away; the row's least and most only word
        // the error and the help.
        isNumber = isNumber && PinnedScale::accepts(read);
        break;
    }
    if (isNumber)
        return QString();
    return QStringLiteral("%1: %2 is not a %3 from %4 to %5")
        .arg(argument, quoted(value), QLatin1String(option.what), number(option.least), number(option.most));
}

// The Windows rule: the second character of the first argument picks the
// mode; nothing else does.
Command readModeArgument(const QStringList &arguments)
{
    Command command;
    const QString mode = arguments.value(1);
    // value(1) is an empty string when there is no argument, so a bare start keeps the default
    // mode, Configuration.
    if (mode.size() < 2)
        return command;
    // Only the second character counts, in either case: "/s", "-S" and "/screen" all start the
    // saver.
    switch (mode.at(1).toLower().toLatin1()) {
    case 's':
        command.mode = Mode::Saver;
        break;
    case 'p':
        command.mode = Mode::Preview;
        command.window = arguments.value(2);
        break;
    default:
        // The settings page starts configuration as "/c:HANDLE".
        if (mode.size() >= 3 && mode.at(2) == QLatin1Char(':'))
            command.window = mode.mid(3);
        break;
    }
    return command;
}

// An unknown word with two dashes still counts as an option list, so it ends in an error instead
// of opening the settings dialog. With one dash only a known name counts, which leaves "-s", "-p"
// and "-c" to the Windows rule; a table option with one of those names would take them over.
bool isOptionList(const QStringList &arguments)
{
#ifdef Q_OS_WIN
    // The hack and the wallpaper are Linux's.
    Q_UNUSED(arguments)
    return false;
#else
    if (arguments.size() < 2)
        return false;
    const QString &first = arguments.at(1);
    return findOption(first) != nullptr || first.startsWith(QLatin1String("--"));
#endif
}

Command readOptions(const QStringList &arguments)
{
    Command command;
    command.mode = Mode::Hack;
    // Presets go in before any argument is read, so a given option overwrites them. Without
    // arguments for them, the wallpaper gets 15 frames per second and scale 1, and the watcher 240
    // seconds.
    for (const Option &option : options)
        if (option.preset >= 0)
            option.apply(command, option.preset);

    QString wallpaperOption; // the first option that only the wallpaper takes
    QString aloneOption;     // the first option that takes no other
    QString onIdleOption;    // the first option that only the watcher takes
    QString notOnIdleOption; // the first option the watcher does not take
    bool onIdle = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const Option *option = findOption(argument);
        if (!option) {
            command.error = argument.startsWith(QLatin1Char('-'))
                ? QStringLiteral("unknown option %1").arg(quoted(argument))
                : QStringLiteral("unexpected argument %1").arg(quoted(argument));
            return command;
        }
        QString value;
        if (option->takes != Takes::Nothing) {
            if (i + 1 == arguments.size()) {
                command.error = QStringLiteral("%1 needs a value").arg(argument);
                return command;
            }
            // The next argument is the value whatever it looks like: in "--max-fps --fps", "--fps"
            // is refused as a frame rate and not read as an option.
            value = arguments.at(++i);
        }
        double read = 0.0;
        command.error = readValue(*option, argument, value, read);
        if (!command.error.isEmpty())
            return command;
        // Stored as an integer, not passed through apply: a double holds whole numbers exactly
        // only up to 2^53, and a handle may take 64 bits.
        if (option->takes == Takes::WindowId)
            command.hack.windowId = HostWindow::parseHandle(value.toStdString());
        if (option->modes == ForWallpaper && wallpaperOption.isEmpty())
            wallpaperOption = argument;
        if ((option->modes & Alone) && aloneOption.isEmpty())
            aloneOption = argument;
        if (option->modes == ForOnIdle && onIdleOption.isEmpty())
            onIdleOption = argument;
        // Options without either bit, --wallpaper among them, cannot go with --on-idle. The first
        // one is kept so that the error can name it as it was typed.
        if (!(option->modes & (ForOnIdle | Alone)) && notOnIdleOption.isEmpty())
            notOnIdleOption = argument;
        // Remembered apart from command.mode, which a later --wallpaper would overwrite.
        onIdle = onIdle || option->modes == (ForOnIdle | NamesMode);
        // Options take effect in order, so the last of several that set the same field wins:
        // "--root --window" ends with a window of our own.
        option->apply(command, read);
    }
    // The order of these checks sets which error is told: help comes first, then the watcher, then
    // the wallpaper. At most one applies.
    if (!aloneOption.isEmpty()) {
        // The program's name and the option itself make two arguments; anything beyond them, even
        // a second --help, is an error.
        if (arguments.size() > 2)
            command.error = QStringLiteral("%1 takes no other option").arg(aloneOption);
        command.mode = Mode::Help;
    } else if (onIdle) {
        // The watcher starts the saver as it is, whatever came after it.
        command.mode = Mode::OnIdle;
        if (!notOnIdleOption.isEmpty())
            command.error = QStringLiteral("--on-idle starts the saver as it is: it takes no %1").arg(notOnIdleOption);
    } else if (!onIdleOption.isEmpty()) {
        // Reached only without --on-idle, so a lone --after is refused instead of being silently
        // ignored.
        command.error = QStringLiteral("%1 goes with --on-idle").arg(onIdleOption);
    } else if (command.mode == Mode::Wallpaper && command.hack.target != HackOptions::Target::OwnWindow) {
        // The target is compared, not the options given, so "--wallpaper --window" passes:
        // --window only sets the default target again.
        command.error = QStringLiteral("--wallpaper makes windows of its own: it takes no --root or --window-id");
    } else if (command.mode != Mode::Wallpaper && !wallpaperOption.isEmpty()) {
        command.error = QStringLiteral("%1 goes with --wallpaper").arg(wallpaperOption);
    }
    return command;
}

} // namespace

Command readCommand(const QStringList &arguments)
{
    return isOptionList(arguments) ? readOptions(arguments) : readModeArgument(arguments);
}

QString optionsHelp()
{
    QString help = QStringLiteral(
        "Usage: Corvane.scr [/s | /c | /c:WINDOW | /p WINDOW]\n"
        "       Corvane.scr [OPTION...]\n"
        "  /s                  the saver, full screen on every screen\n"
        "  /p WINDOW           the preview inside that window\n"
        "  /c, nothing         the settings dialog (/c:WINDOW: modal to that window)\n"
        "Options:\n");
    for (const Option &option : options) {
        QString line = QStringLiteral("  --") + QLatin1String(option.name);
        if (option.takes == Takes::WindowId)
            line += QStringLiteral(" ID");
        else if (option.takes != Takes::Nothing)
            line += QStringLiteral(" N");
        // Pads the name to 22 columns so the descriptions line up. The longest name, "
        // --run-on-battery", takes 18; a name past 22 would not be cut but would push its
        // description right.
        line = line.leftJustified(22) + QLatin1String(option.help);
        if (option.takes == Takes::Integer || option.takes == Takes::Scale)
            line += QStringLiteral(": %1 to %2").arg(number(option.least), number(option.most));
        if (option.preset >= 0)
            line += QStringLiteral(", %1 when not given").arg(number(option.preset));
        // Equality leaves out --wallpaper itself, and --texture and --fps, which work without it.
        // A full line for --max-fps thus ends ": 1 to 60, 15 when not given (with --wallpaper)".
        if (option.modes == ForWallpaper)
            line += QStringLiteral(" (with --wallpaper)");
        if (option.modes == ForOnIdle)
            line += QStringLiteral(" (with --on-idle)");
        help += line + QLatin1Char('\n');
    }
    return help;
}
