/*
 * Supplies the square's corners and their order for the base class to draw.
 */
#include "view/passes/QvGeometryRectangle.h"

#include <QOpenGLBuffer>

#include <cstdint>

QvGeometryRectangle::QvGeometryRectangle(QObject *parent)
    : QvGeometry(parent)
{
}

void QvGeometryRectangle::build()
{
    // In strip order, corners 0, 1, 2 and 1, 2, 3 form two triangles sharing a diagonal; going
    // round the edge would leave a gap.
    const double vertices[] = {
        -0.5, -0.5,
        -0.5,  0.5,
         0.5, -0.5,
         0.5,  0.5,
    };
    m_vertexBuffer->bind();
    m_vertexBuffer->allocate(vertices, sizeof vertices);
    m_vertexBuffer->release();

    m_count = 4;

    const std::uint32_t indices[] = { 0, 1, 2, 3 };
    m_indexBuffer->bind();
    m_indexBuffer->allocate(indices, sizeof indices);
    m_indexBuffer->release();
}
