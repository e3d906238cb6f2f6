#pragma once

#include <QSize>

class QPaintDevice;

// The frame rate as a figure over the bottom left corner of the frame just
// drawn, white with a black shadow to read on sky and water alike.
class FrameRateFigure
{
public:
    // size: the view's device-independent size. The painter leaves its own
    // program and state behind: the scene's must be put back after it.
    static void draw(QPaintDevice &view, const QSize &size, int framesPerSecond);
};
