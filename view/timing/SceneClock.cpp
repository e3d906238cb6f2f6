#include "view/timing/SceneClock.h"

#include <algorithm>
#include <cmath>

SceneMoment SceneClock::at(double elapsedMilliseconds)
{
    const double period = double(restartPeriod);
    // fmod is exact, so the time since the last restart is as exact as the
    // running time itself.
    const double sinceRestart = std::fmod(elapsedMilliseconds, period);
    const double toRestart = period - sinceRestart;
    // The first run has no restart behind it to fade in from.
    const double nearestRestart = elapsedMilliseconds < period ? toRestart : std::min(sinceRestart, toRestart);
    // A smooth step: the fade starts and ends without a jolt.
    const double s = std::clamp(nearestRestart / double(fadeLength), 0.0, 1.0);

    SceneMoment moment;
    moment.time = static_cast<float>(sinceRestart) * 0.0005f;
    moment.brightness = static_cast<float>(s * s * (3.0 - 2.0 * s));
    return moment;
}

double SceneClock::elapsedFor(double sceneTime)
{
    return sceneTime * 2000.0;
}
