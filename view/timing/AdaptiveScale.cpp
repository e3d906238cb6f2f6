/*
 * Links the scale controller to the frame timer. beginFrame decides whether this frame is timed,
 * and endFrame relies on that decision, so the two must be called in pairs around the drawing.
 */
#include "view/timing/AdaptiveScale.h"

#include "core/log/Messages.h"

#include <QByteArray>

namespace {

// Pinned from outside for measurements; a value out of range is ignored, with
// a warning.
void pinFromEnvironment(RenderScale &controller)
{
    const QByteArray text = qgetenv("CORVANE_RENDER_SCALE");
    if (text.isEmpty())
        return;
    bool ok = false;
    const double scale = text.toDouble(&ok);
    if (ok && RenderScale::isPinnable(scale)) {
        controller.pin(scale);
        return;
    }
    // Through Qt's logging, whose handler a host or a test may have replaced.
    qWarning("%s", qPrintable(Messages::line(QStringLiteral("CORVANE_RENDER_SCALE=%1 ignored: expected %2 to 1")
                                                  .arg(QString::fromLocal8Bit(text))
                                                  .arg(RenderScale::smallestPin))));
}

}

AdaptiveScale::AdaptiveScale()
{
    pinFromEnvironment(m_controller);
}

void AdaptiveScale::initialize()
{
    m_timer.initialize();
}

void AdaptiveScale::release()
{
    m_timer.release();
}

void AdaptiveScale::pin(double scale)
{
    m_controller.pin(scale);
}

void AdaptiveScale::beginFrame()
{
    const double scale = m_controller.scale();
    // A new scale restarts the count, so its first frames are timed without gaps again.
    if (scale != m_lastScale) {
        m_lastScale = scale;
        m_framesAtScale = 0;
    }
    ++m_framesAtScale;
    // At an unchanged scale, frames 1 to 32 are timed, then 35, 40, 45 and so on.
    m_timing = !m_controller.isPinned()
        && (m_framesAtScale <= settledAfter || m_framesAtScale % timedEvery == 0);
    if (m_timing)
        m_timer.begin(scale);
}

void AdaptiveScale::endFrame()
{
    if (!m_timing)
        return;
    m_timer.end();
    FrameTimer::Cost cost;
    // Query results may arrive frames late, so there may be none or several. The tag carries the
    // scale the frame was drawn at, and the controller ignores a cost whose scale is no longer
    // current.
    while (m_timer.take(cost))
        m_controller.frame(cost.tag, cost.milliseconds);
}
