#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

// Waits until what look() returns (a screenshot, a pixel of a picture that
// moves with every frame) has changed the given number of times while the
// process runs: each change is a frame it presented, so its event loop has
// gone round that often. A null picture (a shot that failed) counts as
// nothing. False at the deadline or when the process ends.
namespace FrameChanges {

inline bool isSeen(const QImage &image)
{
    return !image.isNull();
}

template <typename Seen>
bool isSeen(const Seen &)
{
    return true;
}

template <typename Look>
bool waitFor(const QProcess &process, int changes, Look look, int timeout = 30000)
{
    auto last = look();
    QElapsedTimer waited;
    waited.start();
    while (changes > 0) {
        if (waited.elapsed() > timeout || process.state() != QProcess::Running)
            return false;
        QTest::qWait(5);
        const auto now = look();
        if (!isSeen(now) || now == last)
            continue;
        if (isSeen(last))
            --changes;
        last = now;
    }
    return true;
}

}
