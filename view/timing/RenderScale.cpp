#include "view/timing/RenderScale.h"

#include <algorithm>
#include <cmath>

double RenderScale::scaleOfStep(int step)
{
    return std::exp2(-step / 4.0);
}

double RenderScale::scale() const
{
    return isPinned() ? m_pinned : scaleOfStep(m_step);
}

void RenderScale::pin(double scale)
{
    m_pinned = std::clamp(scale, smallestPin, 1.0);
}

void RenderScale::setCeiling(double scale)
{
    if (scale < floorScale()) {
        pin(scale);
        return;
    }
    int top = 0;
    // A little slack: a ceiling given as a step's value allows that step.
    while (top < floorStep && scaleOfStep(top) > scale * (1.0 + 1e-9))
        ++top;
    m_topStep = top;
    if (m_step < m_topStep)
        stepTo(m_topStep);
}

void RenderScale::frame(double drawnScale, double milliseconds)
{
    if (isPinned() || drawnScale != scale())
        return;

    if (milliseconds > budgetMilliseconds) {
        m_roomyFrames = 0;
        m_heldFrames = 0;
        // One slow frame may be a stall elsewhere; two in a row are the renderer.
        if (m_previousOverrun == 0.0 || m_step == floorStep) {
            m_previousOverrun = milliseconds;
            return;
        }
        // The cost grows with the pixel count: go straight to the first step
        // that fits, from the smaller of the two costs.
        const double cost = std::min(m_previousOverrun, milliseconds);
        const double fitting = scale() * std::sqrt(budgetMilliseconds / cost);
        int step = m_step + 1;
        while (step < floorStep && scaleOfStep(step) > fitting)
            ++step;
        // Stepped up only to overrun: wait longer before trying that again.
        if (m_steppedUp)
            m_patience = std::min(m_patience * 2, longestPatience);
        m_steppedUp = false;
        stepTo(step);
        return;
    }

    m_previousOverrun = 0.0;
    if (m_steppedUp && ++m_heldFrames >= std::min(framesToHold, m_patience)) {
        m_steppedUp = false;
        m_patience = std::max(m_patience / 2, shortestPatience);
    }
    if (m_step == m_topStep)
        return;
    const double nextScale = scaleOfStep(m_step - 1);
    const double predicted = milliseconds * (nextScale * nextScale) / (scale() * scale());
    if (predicted > roomToStepUp * budgetMilliseconds) {
        m_roomyFrames = 0;
        return;
    }
    if (++m_roomyFrames >= m_patience) {
        m_steppedUp = true;
        stepTo(m_step - 1);
    }
}

void RenderScale::stepTo(int step)
{
    m_step = std::clamp(step, m_topStep, floorStep);
    m_previousOverrun = 0.0;
    m_roomyFrames = 0;
    m_heldFrames = 0;
}
