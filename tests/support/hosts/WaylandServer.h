#pragma once

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A headless Wayland compositor of the test's own, with its clients: sway
// (wlroots, with the layer shell), KWin (with it, in a session bus of its
// own), weston (without it), or cage, a kiosk compositor without it that runs
// one program and maximises its window, or mutter (GNOME's, without the
// layer shell, with PipeWire for its screen casts, in a session bus of its
// own). sway refuses to
// run as root, so as root the compositor and every client run as nobody,
// with a private runtime folder; the programs they run must lie in a folder
// that user can read (programFolder). Stopped when the object goes.
class WaylandServer
{
public:
    enum class Compositor { Sway, KWin, Weston, Cage, Mutter, GnomeShell };

    explicit WaylandServer(Compositor compositor = Compositor::Sway);
    ~WaylandServer();

    // The first output at the given size, at (0, 0); KWin starts with as
    // many outputs of that size as asked, side by side. False when the
    // compositor cannot run here; error() says why.
    bool start(const QSize &firstOutput, int outputs = 1);
    // cage: runs the program (in programFolder) with the extra variables; its
    // output has cage's own size. It ends when the program does.
    // sway with that many outputs of one size side by side from (0, 0).
    bool startSideBySide(const QSize &output, int outputs);
    bool startKiosk(const QStringList &command, const QMap<QString, QString> &extra = {});
    QString error() const { return m_error; }
    // KWin's and mutter's session bus, which the test may serve on too: it
    // allows the test's user. Started by start() unless started before.
    bool startSessionBus();
    QString busAddress() const { return m_busAddress; }

    // A folder the compositor's user can read, for the programs it runs.
    QString programFolder() const { return m_programs.path(); }
    // A copy of a program in programFolder, runnable by the compositor's user.
    QString copyProgram(const QString &path) const;

    // sway: a new output at the given place; false when sway shows it
    // elsewhere. This sway's headless outputs take a mode only before their
    // first frame, and none can be taken away again ("Cannot disable a
    // headless output"): they stay until the session ends.
    bool addOutput(const QString &name, const QRect &place) const;
    // sway: the place of the visible window of that title; null when there is none.
    QRect visibleWindow(const QString &title) const;
    // sway: swaymsg with these arguments; its standard output.
    QByteArray swaymsg(const QStringList &arguments) const;
    // Runs a client to its end; its exit code, -1 when it did not end normally
    // or in time.
    int run(const QStringList &command, QByteArray *output = nullptr, int timeout = 30000) const;
    // Starts a client with the session's environment, plus extra variables.
    void start(QProcess &process, const QStringList &command, const QMap<QString, QString> &extra = {}) const;
    // Every output as the compositor shows it, or with sway one output by name
    // (KWin's through its D-Bus screenshot interface).
    QImage screenshot(const QString &output = QString()) const;

private:
    QStringList asUser(const QStringList &command, const QMap<QString, QString> &extra = {}) const;
    bool prepare();
    // A bus of the session's user, listening at the path; its address.
    QString startBus(QProcess &bus, const QString &path);
    bool waitForStarted();
    bool waitForSockets();
    QImage kwinScreenshot() const;

    Compositor m_compositor;
    QTemporaryDir m_runtime;  // the user's XDG_RUNTIME_DIR
    QTemporaryDir m_programs; // readable by the user
    QProcess m_server;
    QProcess m_bus;       // KWin's and mutter's session bus
    QProcess m_systemBus; // the GNOME shell's, which it cannot start without
    QProcess m_pipeWire;  // mutter's screen casts
    QProcess m_sessionManager; // PipeWire's
    QString m_busAddress;
    QString m_display;
    QString m_socket;
    QString m_error;
};
