#pragma once

#include <QSize>

// Darkens the frame just drawn by a brightness below 1, while the flight
// fades through black at a restart: one rectangle over the whole view through
// the fixed-function pipeline, so the scene's shader runs only once a frame.
class FadeToBlack
{
public:
    // Leaves no program bound and its own blend function set.
    static void draw(const QSize &viewPixels, float brightness);
};
