#pragma once

#include <QProcess>
#include <QString>

class WaylandServer;

// The test's own input devices in a headless Wayland session (the
// corvane-virtual-input client): a pointer and a keyboard that the seat has
// while this lives, and commands answered once the compositor has taken them.
class VirtualInput
{
public:
    ~VirtualInput();

    // Runs the client (a copy in the server's program folder) and waits for
    // its devices. False when it does not come up.
    bool start(const WaylandServer &server, const QString &program, int timeout = 30000);
    // "move DX DY", "click" or "key CODE"; false when it was not taken.
    bool send(const QString &command, int timeout = 30000);
    // The client ended at the end of its input.
    bool finish(int timeout = 30000);

    // A small relative move, a different one each step, so that no move goes nowhere.
    static QString move(int step);
    // The rows of a "commands" column (a QStringList) with each input that ends
    // the saver: a key, a button, the twelfth move.
    static void addEndingRows();

private:
    QProcess m_process;
};
