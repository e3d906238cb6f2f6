#pragma once

#include "view/timing/FrameTimer.h"
#include "view/timing/RenderScale.h"

// Where a live view's render scale is decided: the drawing of frames is timed
// and the cost fed to the scale controller, unless the scale is pinned, by
// the view's owner or by CORVANE_RENDER_SCALE. Every frame is timed until the
// scale has settled, then one in a few: timing waits for the renderer to
// finish, which costs the GUI thread.
class AdaptiveScale
{
public:
    AdaptiveScale();

    // With the context current, before the first frame.
    void initialize();
    // With the context current, before it goes.
    void release();

    double scale() const { return m_controller.scale(); }
    // A scale RenderScale::isPinnable accepts; frames no longer change it.
    void pin(double scale);
    // The largest scale frames may step up to (RenderScale::setCeiling).
    void setCeiling(double scale) { m_controller.setCeiling(scale); }

    // Around the drawing of each frame, with the context current.
    void beginFrame();
    void endFrame();

    // Frames at one scale after which it has settled, and how often a
    // settled view times a frame: often enough to follow a change of load
    // within a second or two.
    static constexpr int settledAfter = 32;
    static constexpr int timedEvery = 5;

private:
    RenderScale m_controller;
    FrameTimer m_timer;
    double m_lastScale = 1.0;
    int m_framesAtScale = 0;
    bool m_timing = false;
};
