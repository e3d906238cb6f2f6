/*
 * Paints the text twice, the black shadow first so that the white figure lies on top.
 */
#include "view/passes/FrameRateFigure.h"

#include <QPaintDevice>
#include <QPainter>

void FrameRateFigure::draw(QPaintDevice &view, const QSize &size, int framesPerSecond)
{
    const QString text = QStringLiteral("FPS: %1").arg(framesPerSecond);
    const int height = size.height();
    const int margin = qMax(2, height / 60);
    const QRect area = QRect(QPoint(0, 0), size).adjusted(margin, margin, -margin, -margin);
    QPainter painter(&view);
    QFont font = painter.font();
    // A height of 1080 gives a margin of 18 and a font of 45 cut to 32; 240 gives 4 and 10 raised
    // to 12.
    font.setPixelSize(qBound(12, height / 24, 32));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignBottom, text);
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignBottom, text);
}
