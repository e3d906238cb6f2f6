#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// An X server of the test's own (Xvfb, or Xorg with the dummy driver), on a
// display number it picks itself, stopped when the object goes.
class XServer
{
public:
    XServer();
    ~XServer();

    // Each entry is one X screen, e.g. "320x240x24".
    bool startXvfb(const QStringList &screens);
    // A window manager (openbox) on the display, up once it has announced
    // itself on the root window; stopped with the server. False when it
    // cannot run; error() says why.
    bool startWindowManager();
    QString error() const { return m_error; }
    // Needs root. Monitors are placed with xrandr afterwards.
    bool startXorgDummy();
    // Why Xorg with the dummy driver cannot run here, or empty when it can.
    static QString xorgDummyMissing();
    // Xorg dummy: one monitor an entry, "WxH+X+Y", the first one primary.
    // Their rectangles, or none when they could not be placed.
    QVector<QRect> placeMonitors(const QStringList &monitors) const;

    QString display() const { return m_display; }
    QProcessEnvironment environment() const;

    // Runs a command on this display and waits for it; returns its exit code.
    int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;
    // The first window `xdotool search` finds with these arguments, searched
    // once a round until the deadline: a search dies of a BadWindow when a
    // window vanishes while it looks, as a program's short-lived windows do
    // while it starts. Empty when none shows in time.
    QString findWindow(const QStringList &search, int timeout = 30000) const;
    QImage screenshot(int screen = 0) const;

private:
    bool start(const QString &command);

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};
