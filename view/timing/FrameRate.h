#pragma once

#include <QtGlobal>

// Frames per second over the last whole second, from the times frames were
// delivered. Pure: the caller passes the clock, so it can be tested at any time.
class FrameRate
{
public:
    // Records one frame delivered at the given time in milliseconds.
    void frame(qint64 milliseconds);

    // Frames in the last whole second; 0 until one second has passed.
    int perSecond() const { return m_lastCount; }

    // True once after each whole second, when perSecond() has a new value.
    bool takeNewSecond();

private:
    qint64 m_windowStart = -1;
    int m_count = 0;
    int m_lastCount = 0;
    bool m_newSecond = false;
};
