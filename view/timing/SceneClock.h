#pragma once

#include <QtGlobal>

// What the scene shader is given at one moment of a view's running time.
struct SceneMoment
{
    float time = 0.0f;       // iTime
    float brightness = 1.0f; // below 1 only while fading through a restart
};

// The one rule from a view's running time to its scene, for the live views
// and for stills alike. The shader's positions grow with the scene time and
// are single precision, so the flight starts again from its beginning after
// a fixed run, fading out and back in through black over a second. Until the
// first restart the scene time is that of a plain clock, 0.0005 per
// millisecond; the running time is reduced while it is still exact, before
// it becomes a float.
namespace SceneClock {

// Milliseconds between restarts, about 4 h 40 min: every count below it is
// exact in a float, and the camera stays within 4200 units of the start.
constexpr qint64 restartPeriod = qint64(1) << 24;

// Milliseconds of fading out before a restart, and of fading in after it.
constexpr qint64 fadeLength = 500;

// The scene after a running time in milliseconds (at least 0).
SceneMoment at(double elapsedMilliseconds);

// The running time in milliseconds that shows a given time of an unbroken
// flight (half the seconds of running): how stills name a moment.
double elapsedFor(double sceneTime);

}
