#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>

class QProcess;

// The frames a program run with CORVANE_FRAME_STATS=1 presents, screen by
// screen, from the stats line each screen prints in every second it
// presents a frame ("... screen N: F fps, scale S (frame C at T s)"), read
// from its stderr as they come. A screen that presents nothing prints nothing.
class FrameWatch
{
public:
    explicit FrameWatch(QProcess &process);

    // Waits until the screen has reported this many frames more than it had
    // when called. False at the deadline or when the program ends.
    bool waitForFrames(int screen, int frames, int timeout = 30000);
    // Waits until the screen has printed no line for quiet milliseconds:
    // it has presented no frame for at least quiet less one second. False
    // at the deadline or when the program ends.
    bool waitForQuiet(int screen, int quiet, int timeout = 30000);
    // The last frame count the screen reported; -1 before its first line.
    long long frames(int screen);
    // The running time of the screen's last reported frame, in seconds; -1 before its first line.
    double seconds(int screen);
    // Every line read so far that is not a stats line.
    QByteArray otherLines() const { return m_other; }

private:
    void read();

    QProcess &m_process;
    QByteArray m_partial;
    QByteArray m_other;
    QMap<int, long long> m_frames;
    QMap<int, double> m_seconds;
    QMap<int, qint64> m_lastLine; // on m_clock
    QElapsedTimer m_clock;
};

// The CPU time a process has used so far, its threads included, in seconds.
double cpuSeconds(qint64 pid);
