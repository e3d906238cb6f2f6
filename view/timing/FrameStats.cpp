/*
 * Counts presented frames and, if printing is on, reports the rate whenever a second closes.
 */
#include "view/timing/FrameStats.h"

#include "core/log/Messages.h"

#include <QtGlobal>

FrameStats::FrameStats(int screen)
    : m_screen(screen)
    , m_printing(qEnvironmentVariableIntValue("CORVANE_FRAME_STATS") != 0)
{
}

void FrameStats::start(const char *renderer, int samples)
{
    if (m_printing)
        Messages::print(QStringLiteral("screen %1: renderer %2, %3 samples")
                            .arg(m_screen)
                            .arg(QLatin1String(renderer ? renderer : "unknown"))
                            .arg(samples));
}

void FrameStats::framePresented(qint64 milliseconds, double scale)
{
    m_frameRate.frame(milliseconds);
    ++m_framesPresented;
    // The count must be updated first, as that closes the second. With frames at 0, 25, up to 975
    // ms, the one at 1000 prints 40 fps and itself counts towards the next second. A stall over
    // several seconds gives one line.
    if (m_printing && m_frameRate.takeNewSecond())
        Messages::print(QStringLiteral("screen %1: %2 fps, scale %3 (frame %4 at %5 s)")
                            .arg(m_screen)
                            .arg(m_frameRate.perSecond())
                            .arg(scale, 0, 'f', 3)
                            .arg(m_framesPresented)
                            .arg(milliseconds / 1000.0, 0, 'f', 3));
}
