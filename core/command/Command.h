#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the program is asked to do, read once from the whole command line.
enum class Mode {
    Saver,         // "/s": the saver's full-screen windows
    Preview,       // "/p HANDLE": the preview inside a settings page
    Configuration, // "/c", "/c:HANDLE", no argument or any other: the settings dialog
    Hack,          // a screen saver daemon's options on X11 (Linux)
    Wallpaper,     // --wallpaper: the desktop's background (Linux)
    OnIdle,        // --on-idle: a watcher that starts the saver after idle (Linux)
    Help,          // --help: the options, on stdout
};

// What a screen saver daemon on X11 asks of its hacks.
struct HackOptions
{
    enum class Target { OwnWindow, Root, WindowId };

    Target target = Target::OwnWindow;
    quint64 windowId = 0; // with Target::WindowId
    std::optional<int> texture; // for this run only; the settings file stays as it is
    bool showFrameRate = false;
};

// The river as the desktop's background, with what keeps it light: a frame
// rate and a render scale it never exceeds, and sleep on battery unless
// asked to keep going. The defaults are the option table's.
struct WallpaperOptions
{
    std::optional<int> texture;
    bool showFrameRate = false;
    int maxFramesPerSecond = 0;
    double maxRenderScale = 0.0;
    bool runOnBattery = false;
};

// A watcher that starts the saver once the session has been idle this
// long; the default, the option table's, comes before GNOME's own idle
// delay of 5 minutes, so the saver shows before the desktop blanks.
struct OnIdleOptions
{
    int idleSeconds = 0;
};

struct Command
{
    Mode mode = Mode::Configuration;
    // The preview's host window, or the dialog's owner after "/c:", as text
    // (see HostWindow::parseHandle); empty when there is none.
    QString window;
    HackOptions hack;
    WallpaperOptions wallpaper;
    OnIdleOptions onIdle;
    // A one-line error when the options cannot be run; the mode is then
    // what they asked for.
    QString error;
};

// The first argument decides. One of the options (with one dash or two), or
// any argument that starts with two dashes, makes the command line a list
// of options (on Linux): the wallpaper's where --wallpaper is among them,
// the watcher's where --on-idle is, the hack's otherwise. Anything else follows the Windows rule: the second
// character of the first argument picks the mode.
Command readCommand(const QStringList &arguments);

// The ways to start the program, then every option, one a line, with its
// value's range and default.
QString optionsHelp();
