/*
 * Decides whether a command line is written in hack options and turns it into settings or a
 * one-line error. The table holds an option's name, whether a value follows it and which mode it
 * needs, and both entry points look arguments up there through findOption. Parsing runs left to
 * right and stops at the first bad argument or value. Rules about which options go together wait
 * until the loop is over, so "--max-fps 30" may come before "--wallpaper". When error is set, the
 * options may be only partly filled in.
 */
#include "app/HackOptions.h"

#include "app/HostWindow.h"
#include "view/timing/RenderScale.h"

namespace {

enum class Option { Root, WindowId, Window, Texture, Fps, Wallpaper, MaxFps, MaxScale, RunOnBattery, OnIdle, After };

// The mode an option belongs to, when it belongs to one.
enum class Only { Any, Wallpaper, OnIdle };

struct OptionEntry
{
    // Without dashes. The whole text is compared, case included, so "--max-fps=30" matches no
    // entry.
    const char *name;
    Option option;
    // When true, the next argument is taken as the value, whatever it looks like.
    bool takesValue;
    Only only;
};

// Every hack option, each accepted with one dash or two.
const OptionEntry optionTable[] = {
    {"root", Option::Root, false, Only::Any},
    {"window-id", Option::WindowId, true, Only::Any},
    {"window", Option::Window, false, Only::Any},
    {"texture", Option::Texture, true, Only::Any},
    {"fps", Option::Fps, false, Only::Any},
    {"wallpaper", Option::Wallpaper, false, Only::Any},
    {"max-fps", Option::MaxFps, true, Only::Wallpaper},
    {"max-scale", Option::MaxScale, true, Only::Wallpaper},
    {"run-on-battery", Option::RunOnBattery, false, Only::Wallpaper},
    {"on-idle", Option::OnIdle, false, Only::Any},
    {"after", Option::After, true, Only::OnIdle},
};

// Textures count from 0, so 5 is the last one accepted.
const int textureCount = 6;
// A background needs no more; a compositor rarely shows more.
const int mostFramesPerSecond = 60;
// A day: a longer wait is no saver at all.
const int mostIdleSeconds = 86400;

// Returns an entry of the static table, or null when the argument has no leading dash or no name
// matches exactly.
const OptionEntry *findOption(const QString &argument)
{
    QString name;
    // Two dashes are tried first: the one-dash branch would turn "--root" into "-root", which
    // matches nothing.
    if (argument.startsWith(QLatin1String("--")))
        name = argument.mid(2);
    else if (argument.startsWith(QLatin1Char('-')))
        name = argument.mid(1);
    else
        return nullptr;
    for (const OptionEntry &entry : optionTable)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

// The quotes show where the user's text begins and ends in a message, even when it is empty or
// holds spaces.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// A misspelt "--rot" still counts as a hack command, so that parseHackOptions can name it in an
// error; a misspelt "-rot" does not.
bool isHackCommand(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return false;
    const QString &first = arguments.at(1);
    return findOption(first) != nullptr || first.startsWith(QLatin1String("--"));
}

HackCommand parseHackOptions(const QStringList &arguments)
{
    HackCommand command;
    HackOptions &options = command.options;
    QString wallpaperOption; // the first option that only the wallpaper takes
    QString onIdleOption; // the first option that only the idle watcher takes
    QString notOnIdleOption; // the first option the idle watcher does not take
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const OptionEntry *entry = findOption(argument);
        if (!entry) {
            command.error = argument.startsWith(QLatin1Char('-'))
                ? QStringLiteral("unknown option %1").arg(quoted(argument))
                : QStringLiteral("unexpected argument %1").arg(quoted(argument));
            return command;
        }
        QString value;
        if (entry->takesValue) {
            if (i + 1 == arguments.size()) {
                command.error = QStringLiteral("%1 needs a value").arg(argument);
                return command;
            }
            // Stepping over the value keeps the loop from reading it as an option: in "--texture
            // --fps" the value is "--fps", which then fails as a number.
            value = arguments.at(++i);
        }
        // A recorded option starts with a dash, so an empty string means none was seen yet, and
        // the first one is kept for the message.
        if (entry->only == Only::Wallpaper && wallpaperOption.isEmpty())
            wallpaperOption = argument;
        if (entry->only == Only::OnIdle && onIdleOption.isEmpty())
            onIdleOption = argument;
        // The table marks --on-idle itself as Only::Any, so it is left out by name here; otherwise
        // --on-idle would be refused because of itself.
        if (entry->only != Only::OnIdle && entry->option != Option::OnIdle && notOnIdleOption.isEmpty())
            notOnIdleOption = argument;

        // A later option overwrites an earlier one: after "--root --window" the target is
        // OwnWindow, and --wallpaper passes the target check below.
        switch (entry->option) {
        case Option::Root:
            options.target = HackOptions::Target::Root;
            break;
        case Option::Window:
            options.target = HackOptions::Target::OwnWindow;
            break;
        case Option::WindowId: {
            const HostWindow::Handle id = HostWindow::parseHandle(value.toStdString());
            // parseHandle answers 0 for text it cannot read, so a literal 0 is refused as well.
            if (id == 0) {
                command.error = QStringLiteral("%1: %2 is not a window id (decimal or 0x hex)")
                                    .arg(argument, quoted(value));
                return command;
            }
            options.target = HackOptions::Target::WindowId;
            options.windowId = id;
            break;
        }
        case Option::Texture: {
            bool number = false;
            const int texture = value.toInt(&number, 10);
            // Text that is no whole number, or one too large for an int, leaves number false.
            if (!number || texture < 0 || texture >= textureCount) {
                command.error = QStringLiteral("%1: %2 is not a texture from 0 to %3")
                                    .arg(argument, quoted(value))
                                    .arg(textureCount - 1);
                return command;
            }
            options.texture = texture;
            break;
        }
        case Option::Fps:
            options.showFrameRate = true;
            break;
        case Option::Wallpaper:
            options.wallpaper = true;
            break;
        case Option::MaxFps: {
            bool number = false;
            const int rate = value.toInt(&number, 10);
            if (!number || rate < 1 || rate > mostFramesPerSecond) {
                command.error = QStringLiteral("%1: %2 is not a frame rate from 1 to %3")
                                    .arg(argument, quoted(value))
                                    .arg(mostFramesPerSecond);
                return command;
            }
            options.maxFramesPerSecond = rate;
            break;
        }
        case Option::MaxScale: {
            bool number = false;
            const double scale = value.toDouble(&number);
            // RenderScale owns the accepted range; smallestPin only fills in the message here.
            if (!number || !RenderScale::isPinnable(scale)) {
                command.error = QStringLiteral("%1: %2 is not a render scale from %3 to 1")
                                    .arg(argument, quoted(value))
                                    .arg(RenderScale::smallestPin);
                return command;
            }
            options.maxRenderScale = scale;
            break;
        }
        case Option::RunOnBattery:
            options.runOnBattery = true;
            break;
        case Option::OnIdle:
            options.onIdle = true;
            break;
        case Option::After: {
            bool number = false;
            const int seconds = value.toInt(&number, 10);
            if (!number || seconds < 1 || seconds > mostIdleSeconds) {
                command.error = QStringLiteral("%1: %2 is not a number of seconds from 1 to %3")
                                    .arg(argument, quoted(value))
                                    .arg(mostIdleSeconds);
                return command;
            }
            options.idleSeconds = seconds;
            break;
        }
        }
    }
    // One error at most is reported, and the first match wins: "--on-idle --max-fps 30" is refused
    // for what --on-idle takes, although --max-fps lacks its --wallpaper too.
    if (options.onIdle && !notOnIdleOption.isEmpty())
        command.error = QStringLiteral("--on-idle starts the saver as it is: it takes no %1").arg(notOnIdleOption);
    else if (!options.onIdle && !onIdleOption.isEmpty())
        command.error = QStringLiteral("%1 goes with --on-idle").arg(onIdleOption);
    else if (options.wallpaper && options.target != HackOptions::Target::OwnWindow)
        command.error = QStringLiteral("--wallpaper makes windows of its own: it takes no --root or --window-id");
    else if (!options.wallpaper && !wallpaperOption.isEmpty())
        command.error = QStringLiteral("%1 goes with --wallpaper").arg(wallpaperOption);
    return command;
}
