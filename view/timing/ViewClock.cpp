/*
 * Picks the scene's moment from the fixed time first, then the driven time, then the timer.
 */
#include "view/timing/ViewClock.h"

ViewClock::ViewClock()
{
    m_origin.start();
}

void ViewClock::fix(double sceneTime)
{
    m_fixedElapsed = SceneClock::elapsedFor(sceneTime);
}

void ViewClock::drive(qint64 elapsed)
{
    m_drivenElapsed = elapsed;
}

qint64 ViewClock::elapsed() const
{
    // Presence is tested, not value, so a driven 0 still overrides the timer.
    return m_drivenElapsed ? *m_drivenElapsed : m_origin.elapsed();
}

SceneMoment ViewClock::moment() const
{
    return SceneClock::at(m_fixedElapsed ? *m_fixedElapsed : static_cast<double>(elapsed()));
}
