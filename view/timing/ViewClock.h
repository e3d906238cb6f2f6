#pragma once

#include "view/timing/SceneClock.h"

#include <QElapsedTimer>

#include <optional>

// A view's running time, and the scene it shows at each moment: from its own
// timer, started with the view, or driven by a group of views; or stopped
// at a fixed moment for stills.
class ViewClock
{
public:
    ViewClock();

    // Stops at the moment an unbroken flight shows the given scene time.
    void fix(double sceneTime);
    // From now on the running time is the one given last, not the timer's:
    // for views that draw each moment together.
    void drive(qint64 elapsed);

    // Milliseconds since the origin started (or as driven), running even when fixed.
    qint64 elapsed() const;
    SceneMoment moment() const;

private:
    QElapsedTimer m_origin;
    std::optional<double> m_fixedElapsed; // milliseconds
    std::optional<qint64> m_drivenElapsed;
};
