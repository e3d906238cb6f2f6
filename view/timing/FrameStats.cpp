#include "view/timing/FrameStats.h"

#include <QPaintDevice>
#include <QPainter>

#include <cstdio>

FrameStats::FrameStats(int screen)
    : m_screen(screen)
    , m_printing(qEnvironmentVariableIntValue("CORVANE_FRAME_STATS") != 0)
{
}

void FrameStats::start(const char *renderer, int samples)
{
    if (m_printing)
        std::fprintf(stderr, "Corvane: screen %d: renderer %s, %d samples\n", m_screen, renderer ? renderer : "unknown",
                     samples);
}

void FrameStats::framePresented(qint64 milliseconds, double scale)
{
    m_frameRate.frame(milliseconds);
    ++m_framesPresented;
    if (m_printing && m_frameRate.takeNewSecond())
        std::fprintf(stderr, "Corvane: screen %d: %d fps, scale %.3f (frame %lld at %.3f s)\n", m_screen,
                     m_frameRate.perSecond(), scale, m_framesPresented, milliseconds / 1000.0);
}

// The painter leaves its own program and state behind: the scene's is put back after it.
void FrameStats::drawOverlay(QPaintDevice &view, const QSize &size) const
{
    const QString text = QStringLiteral("FPS: %1").arg(m_frameRate.perSecond());
    const int height = size.height();
    const int margin = qMax(2, height / 60);
    const QRect area = QRect(QPoint(0, 0), size).adjusted(margin, margin, -margin, -margin);
    QPainter painter(&view);
    QFont font = painter.font();
    font.setPixelSize(qBound(12, height / 24, 32));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignBottom, text);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignBottom, text);
}
