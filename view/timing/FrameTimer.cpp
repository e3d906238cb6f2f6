#include "view/timing/FrameTimer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTimerQuery>

#include <utility>

namespace {

// Frames timed both ways before choosing.
const int framesToCompare = 5;
// Queries that see less than this share of the wall time miss work.
const double leastShareSeen = 0.5;

}

FrameTimer::FrameTimer() = default;

FrameTimer::~FrameTimer() = default;

void FrameTimer::initialize()
{
    m_mode = Mode::Comparing;
    m_next = 0;
    m_compared = 0;
    m_queriedSum = 0.0;
    m_wallSum = 0.0;
    m_hasFinished = false;
    m_firstFrame = true;
    for (Slot &slot : m_slots) {
        // Created in any case: a query that never was cannot be deleted safely.
        slot.query.reset(new QOpenGLTimerQuery);
        slot.pending = false;
        if (!slot.query->create())
            m_mode = Mode::Finish;
    }
    if (m_mode == Mode::Finish)
        release();
}

void FrameTimer::release()
{
    for (Slot &slot : m_slots) {
        slot.query.reset();
        slot.pending = false;
    }
    m_mode = Mode::Finish;
}

void FrameTimer::begin(double tag)
{
    if (m_mode != Mode::Queries) {
        m_finished.tag = tag;
        m_wall.start();
    }
    if (m_mode == Mode::Finish)
        return;
    Slot &slot = m_slots[m_next];
    if (slot.pending)
        slot.query->waitForResult(); // never taken: dropped, but the query must be free
    slot.tag = tag;
    slot.pending = m_mode == Mode::Queries;
    slot.query->begin();
}

void FrameTimer::end()
{
    if (m_mode == Mode::Queries) {
        m_slots[m_next].query->end();
        m_next = (m_next + 1) % int(m_slots.size());
        return;
    }
    if (m_mode == Mode::Comparing)
        m_slots[m_next].query->end();
    QOpenGLContext::currentContext()->functions()->glFinish();
    m_finished.milliseconds = m_wall.nsecsElapsed() / 1e6;
    // The first frame also builds shaders on the CPU: not a frame's cost.
    const bool first = std::exchange(m_firstFrame, false);
    m_hasFinished = !first;
    if (m_mode != Mode::Comparing)
        return;

    const double queried = m_slots[m_next].query->waitForResult() / 1e6; // done: the frame has finished
    if (first)
        return;
    ++m_compared;
    m_queriedSum += queried;
    m_wallSum += m_finished.milliseconds;
    if (m_compared < framesToCompare)
        return;
    if (m_queriedSum >= leastShareSeen * m_wallSum)
        m_mode = Mode::Queries;
    else
        release(); // from now on the wall time until glFinish
}

bool FrameTimer::take(Cost &cost)
{
    if (m_mode != Mode::Queries || m_hasFinished) {
        cost = m_finished;
        return std::exchange(m_hasFinished, false);
    }
    // The slot after the newest is the oldest.
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Slot &slot = m_slots[(m_next + i) % m_slots.size()];
        if (!slot.pending)
            continue;
        if (!slot.query->isResultAvailable())
            return false;
        cost.tag = slot.tag;
        cost.milliseconds = slot.query->waitForResult() / 1e6;
        slot.pending = false;
        return true;
    }
    return false;
}
