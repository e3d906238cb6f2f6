#pragma once

#include <QSize>
#include <qopengl.h>

class QPaintDevice;

// Where a surface wants this frame drawn: what the river needs of it, and nothing more.
struct FrameTarget
{
    // Device-independent pixels, and device pixels to one of them.
    QSize size;
    qreal pixelRatio = 1.0;
    // The surface's own framebuffer, which other passes draw into last.
    GLuint framebuffer = 0;
    // Where the frame-rate figure is painted, with the context current.
    QPaintDevice *paintDevice = nullptr;

    // The shader counts device pixels (gl_FragCoord).
    QSize pixels() const { return size * pixelRatio; }
};
