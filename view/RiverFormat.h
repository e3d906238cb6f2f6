#pragma once

#include <QSurfaceFormat>

// The format every surface of the view asks for: the given samples a pixel,
// 8 bits for each colour channel and no alpha. Without a depth asked for,
// some platforms hand out 16-bit buffers (RGB565), in which the sky shows
// bands; the picture is opaque, and a compositor need not blend it.
inline QSurfaceFormat riverFormat(QSurfaceFormat format, int samples)
{
    format.setSamples(samples);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    return format;
}
