#pragma once

#include "view/timing/FrameRate.h"

#include <QSize>

class QPaintDevice;

// The frames a view delivers, counted as they are presented and reported two
// ways: with CORVANE_FRAME_STATS=1 a line a second on stderr, and on request
// as a figure over the picture.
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

    // The frame rate of the last whole second, over the bottom left corner
    // of a view of the given device-independent size.
    void drawOverlay(QPaintDevice &view, const QSize &size) const;

private:
    int m_screen;
    bool m_printing;
    FrameRate m_frameRate;
    long long m_framesPresented = 0;
};
