/*
 * Turns a program's stderr into the latest frame count, time and arrival moment of each screen.
 * Every query calls read() first, and the waits call it repeatedly until their condition holds or
 * the program stops. Reading consumes the stream, so a process can have only one such reader.
 */
#include "FrameWatch.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

FrameWatch::FrameWatch(QProcess &process)
    : m_process(process)
{
    m_clock.start();
}

void FrameWatch::read()
{
    static const QRegularExpression stats(QStringLiteral("screen (\\d+): \\d+ fps, .*\\(frame (\\d+) at ([0-9.]+) s\\)"));
    m_partial += m_process.readAllStandardError();
    int end;
    // Only whole lines are parsed; a tail such as "screen 0: 6" stays in m_partial until the rest
    // arrives.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QByteArray line = m_partial.left(end);
        m_partial.remove(0, end + 1);
        const QRegularExpressionMatch match = stats.match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            m_other += line + '\n';
            continue;
        }
        const int screen = match.captured(1).toInt();
        m_frames[screen] = match.captured(2).toLongLong();
        m_seconds[screen] = match.captured(3).toDouble();
        m_lastLine[screen] = m_clock.elapsed();
    }
}

long long FrameWatch::frames(int screen)
{
    read();
    return m_frames.value(screen, -1);
}

double FrameWatch::seconds(int screen)
{
    read();
    return m_seconds.value(screen, -1.0);
}

bool FrameWatch::waitForFrames(int screen, int frames, int timeout)
{
    // Before the first line frames() gives -1, which counts as 0 here: waiting for 5 then needs
    // frame 5, not 4.
    const long long from = std::max(0LL, this->frames(screen));
    return QTest::qWaitFor(
        [&] {
            read();
            return m_frames.value(screen, -1) >= from + frames || m_process.state() != QProcess::Running;
        },
        timeout)
        && m_process.state() == QProcess::Running;
}

bool FrameWatch::waitForQuiet(int screen, int quiet, int timeout)
{
    const qint64 start = m_clock.elapsed();
    return QTest::qWaitFor(
        [&] {
            read();
            // Silence from before the call does not count: with a last line at 1000 ms, a call at
            // 4000 and quiet 2500, it holds at 6500 at the earliest.
            const qint64 last = std::max(start, m_lastLine.value(screen, start));
            return m_clock.elapsed() - last >= quiet || m_process.state() != QProcess::Running;
        },
        timeout)
        && m_process.state() == QProcess::Running;
}

double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    // The name in parentheses may hold spaces: count the fields after it.
    const QByteArray text = stat.readAll();
    // The cut drops the first two fields, so field 3 has index 0 and field 14 index 11. Both times
    // are in clock ticks, hence the division.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    // utime and stime, fields 14 and 15 of the whole line.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / sysconf(_SC_CLK_TCK);
}
