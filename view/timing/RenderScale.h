#pragma once

#include "core/settings/PinnedScale.h"
#include "view/timing/FrameTick.h"

// The scale, relative to the view's device size, at which the live views draw
// the scene. Pure: fed the measured cost of each frame, it steps the scale
// down when frames overrun the budget and back up when there is room, on a
// ladder of fixed steps so that it settles instead of swinging.
class RenderScale
{
public:
    // A fifth of slack over the views' tick: a frame a little late costs
    // less than the sharpness lost by a step down.
    static constexpr double budgetMilliseconds = FrameTick::milliseconds * 1.2;
    // Steps up only when the next step's predicted cost leaves this much room.
    static constexpr double roomToStepUp = 0.75;
    // The scale of step k is 2^(-k/4): every two steps halve the pixel
    // count, and the floor is 1/8.
    static constexpr int floorStep = 12;
    // Roomy frames needed before a step up, at first and at most; a step up
    // that overruns doubles the wait, one that holds halves it.
    static constexpr int shortestPatience = 8;
    static constexpr int longestPatience = 128;
    // A step up has held after this many frames without an overrun, or
    // after its own patience if that is shorter.
    static constexpr int framesToHold = 32;
    // The smallest scale it may be pinned to.
    static constexpr double smallestPin = PinnedScale::smallest;

    static double scaleOfStep(int step);
    // The one rule for a pinned scale, from the environment or the command
    // line: from smallestPin to 1.
    static bool isPinnable(double scale) { return PinnedScale::accepts(scale); }
    static double floorScale() { return scaleOfStep(floorStep); }

    // Records the cost of one frame drawn at drawnScale. Frames drawn at
    // another scale than the current one (measured late) are ignored.
    void frame(double drawnScale, double milliseconds);

    double scale() const;

    // The largest scale the steps may reach: the largest step at or below
    // it. Below the ladder's floor the scale is pinned there instead.
    void setCeiling(double scale);

    // Holds the scale at a value isPinnable accepts (others are clamped to
    // that range); frames no longer change it.
    void pin(double scale);
    bool isPinned() const { return m_pinned > 0.0; }

    // Roomy frames in a row the next step up waits for.
    int patience() const { return m_patience; }

private:
    void stepTo(int step);

    int m_step = 0;
    int m_topStep = 0; // the step the ceiling allows
    double m_pinned = 0.0;
    double m_previousOverrun = 0.0; // cost of the last frame if it overran, else 0
    int m_roomyFrames = 0;          // frames in a row with room for the next step up
    int m_patience = shortestPatience; // roomy frames needed before stepping up
    bool m_steppedUp = false;       // the current step was reached by stepping up and has not held yet
    int m_heldFrames = 0;           // frames without an overrun since then
};
