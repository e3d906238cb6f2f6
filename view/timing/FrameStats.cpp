#include "view/timing/FrameStats.h"

#include <QtGlobal>

#include <cstdio>

FrameStats::FrameStats(int screen)
    : m_screen(screen)
    , m_printing(qEnvironmentVariableIntValue("CORVANE_FRAME_STATS") != 0)
{
}

void FrameStats::start(const char *renderer, int samples)
{
    if (m_printing)
        std::fprintf(stderr, "Corvane: screen %d: renderer %s, %d samples\n", m_screen, renderer ? renderer : "unknown",
                     samples);
}

void FrameStats::framePresented(qint64 milliseconds, double scale)
{
    m_frameRate.frame(milliseconds);
    ++m_framesPresented;
    if (m_printing && m_frameRate.takeNewSecond())
        std::fprintf(stderr, "Corvane: screen %d: %d fps, scale %.3f (frame %lld at %.3f s)\n", m_screen,
                     m_frameRate.perSecond(), scale, m_framesPresented, milliseconds / 1000.0);
}
