#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a screen saver daemon on X11 asks of its hacks through the command line.
struct HackOptions
{
    enum class Target { OwnWindow, Root, WindowId };

    Target target = Target::OwnWindow;
    quint64 windowId = 0; // with Target::WindowId
    std::optional<int> texture; // for this run only; the settings file stays as it is
    bool showFrameRate = false;

    // The river as the desktop's background instead (--wallpaper), with what
    // keeps it light: a frame rate and a render scale it never exceeds, and
    // sleep on battery unless asked to keep going.
    bool wallpaper = false;
    int maxFramesPerSecond = 15;
    double maxRenderScale = 1.0;
    bool runOnBattery = false;

    // A watcher that starts the saver after the session has been idle that
    // long (--on-idle, --after): below GNOME's own idle delay of 5 minutes,
    // so the saver shows before the desktop blanks the screen.
    bool onIdle = false;
    int idleSeconds = 240;
};

// The whole command line read as hack options, or a one-line error.
struct HackCommand
{
    HackOptions options;
    QString error;
};

// The first argument decides: one of the hack options (with one dash or two),
// or any argument that starts with two dashes, makes the command line a hack's.
// Anything else is left to the mode rule of selectRunMode.
bool isHackCommand(const QStringList &arguments);

// Reads every argument after the program as a hack option.
HackCommand parseHackOptions(const QStringList &arguments);
