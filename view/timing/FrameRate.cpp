#include "view/timing/FrameRate.h"

void FrameRate::frame(qint64 milliseconds)
{
    if (m_windowStart < 0)
        m_windowStart = milliseconds;
    // Close every whole second that has passed; a long stall gives a second of 0 frames.
    while (milliseconds - m_windowStart >= 1000) {
        m_lastCount = m_count;
        m_count = 0;
        m_windowStart += 1000;
        m_newSecond = true;
        if (milliseconds - m_windowStart >= 1000) {
            m_lastCount = 0;
            m_windowStart = milliseconds - (milliseconds - m_windowStart) % 1000;
        }
    }
    ++m_count;
}

bool FrameRate::takeNewSecond()
{
    const bool fresh = m_newSecond;
    m_newSecond = false;
    return fresh;
}
