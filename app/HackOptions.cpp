#include "app/HackOptions.h"

#include "app/HostWindow.h"

namespace {

enum class Option { Root, WindowId, Window, Texture, Fps };

struct OptionEntry
{
    const char *name;
    Option option;
    bool takesValue;
};

// Every hack option, each accepted with one dash or two.
const OptionEntry optionTable[] = {
    {"root", Option::Root, false},
    {"window-id", Option::WindowId, true},
    {"window", Option::Window, false},
    {"texture", Option::Texture, true},
    {"fps", Option::Fps, false},
};

const int textureCount = 6;

const OptionEntry *findOption(const QString &argument)
{
    QString name;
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

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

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
            value = arguments.at(++i);
        }

        switch (entry->option) {
        case Option::Root:
            options.target = HackOptions::Target::Root;
            break;
        case Option::Window:
            options.target = HackOptions::Target::OwnWindow;
            break;
        case Option::WindowId: {
            const HostWindow::Handle id = HostWindow::parseHandle(value.toStdString());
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
        }
    }
    return command;
}
