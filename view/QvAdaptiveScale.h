#pragma once

#include "view/QvFrameTimer.h"
#include "view/RenderScale.h"

// Where a live view's render scale is decided: each frame's drawing is timed
// and the cost fed to the scale controller, unless the scale is pinned, by
// the view's owner or by CORVANE_RENDER_SCALE.
class QvAdaptiveScale
{
public:
    QvAdaptiveScale();

    // With the context current, before the first frame.
    void initialize();
    // With the context current, before it goes.
    void release();

    double scale() const { return m_controller.scale(); }
    // A scale RenderScale::isPinnable accepts; frames no longer change it.
    void pin(double scale);

    // Around the drawing of each frame, with the context current.
    void beginFrame();
    void endFrame();

private:
    RenderScale m_controller;
    QvFrameTimer m_timer;
};
