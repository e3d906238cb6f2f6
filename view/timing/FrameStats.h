#pragma once

#include "view/timing/FrameRate.h"

// The frames a view delivers, counted as they are presented: with
// CORVANE_FRAME_STATS=1 a line a second on stderr, and the rate for the
// figure over the picture (FrameRateFigure).
class FrameStats
{
public:
    explicit FrameStats(int screen);

    void setScreen(int screen) { m_screen = screen; }

    // Once, when the view has its context: which renderer draws, and how
    // many samples a pixel the view asked for.
    void start(const char *renderer, int samples);

    // A frame was presented at the view's running time; scale is the
    // one the view draws at.
    void framePresented(qint64 milliseconds, double scale);
    long long framesPresented() const { return m_framesPresented; }

    // Frames presented in the last whole second.
    int framesPerSecond() const { return m_frameRate.perSecond(); }

private:
    int m_screen;
    bool m_printing;
    FrameRate m_frameRate;
    long long m_framesPresented = 0;
};
