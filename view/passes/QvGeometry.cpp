/*
 * Holds the buffers and the draw call; a subclass's build() fills them and sets m_count.
 * initialize() must run before draw(), with the context current.
 */
#include "view/passes/QvGeometry.h"

#include <QOpenGLBuffer>
#include <qopengl.h>

QvGeometry::QvGeometry(QObject *parent)
    : QObject(parent)
    , m_count(0)
    , m_indexBuffer(new QOpenGLBuffer(QOpenGLBuffer::IndexBuffer))
    , m_vertexBuffer(new QOpenGLBuffer(QOpenGLBuffer::VertexBuffer))
{
    m_indexBuffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_vertexBuffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
}

QvGeometry::~QvGeometry()
{
    m_indexBuffer->destroy();
    m_vertexBuffer->destroy();
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

void QvGeometry::initialize()
{
    m_indexBuffer->create();
    m_vertexBuffer->create();
    build();
}

void QvGeometry::draw()
{
    glEnableClientState(GL_VERTEX_ARRAY);

    m_vertexBuffer->bind();
    // The pointer call records the vertex buffer bound at that moment, so it can be released at
    // once; the index buffer must stay bound through glDrawElements.
    glVertexPointer(2, GL_DOUBLE, 0, nullptr);
    m_vertexBuffer->release();

    m_indexBuffer->bind();
    glDrawElements(GL_TRIANGLE_STRIP, m_count, GL_UNSIGNED_INT, nullptr);
    m_indexBuffer->release();

    glDisableClientState(GL_VERTEX_ARRAY);
}
