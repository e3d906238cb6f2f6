#pragma once

#include <QElapsedTimer>

#include <array>
#include <memory>

class QOpenGLTimerQuery;

// What drawing a frame costs the renderer. GL timer queries, read a frame or
// two late so that nothing waits, where they see the whole cost; otherwise the
// wall time until glFinish returns. The first frames are timed both ways to
// choose: a software renderer may answer the queries with only part of its work.
class FrameTimer
{
public:
    struct Cost
    {
        double tag = 0.0; // what the caller marked the frame with
        double milliseconds = 0.0;
    };

    FrameTimer();
    ~FrameTimer();

    // With the context current, before the first frame.
    void initialize();
    // With the context current, before it goes.
    void release();

    void begin(double tag);
    void end();
    // Takes the cost of the oldest measured frame not yet taken.
    bool take(Cost &cost);

private:
    enum class Mode { Comparing, Queries, Finish };

    struct Slot
    {
        std::unique_ptr<QOpenGLTimerQuery> query;
        double tag = 0.0;
        bool pending = false;
    };

    Mode m_mode = Mode::Finish;
    std::array<Slot, 3> m_slots;
    int m_next = 0;
    QElapsedTimer m_wall;
    Cost m_finished;
    bool m_hasFinished = false;
    bool m_firstFrame = true;
    int m_compared = 0;
    double m_queriedSum = 0.0;
    double m_wallSum = 0.0;
};
