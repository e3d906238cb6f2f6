#pragma once

#include <QScopedPointer>
#include <QSize>
#include <qopengl.h>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QvGeometry;

// Where the scene is drawn when it is drawn smaller than the view: an
// offscreen colour buffer, then drawn over the whole view with linear filtering.
class QvScaledTarget
{
public:
    QvScaledTarget();
    ~QvScaledTarget();

    // With the context current, before the first frame: builds the program
    // that draws the buffer.
    void initialize();
    // With the context current, before it goes.
    void release();

    // Binds a buffer of the given size, made anew when the size changes.
    void bind(const QSize &size);
    // Draws the buffer with the quad (the unit square) over the whole of the
    // given framebuffer and viewport; leaves no program bound.
    void drawTo(GLuint framebuffer, const QSize &viewport, QvGeometry &quad);

private:
    QScopedPointer<QOpenGLFramebufferObject> m_buffer;
    QScopedPointer<QOpenGLShaderProgram> m_program;
};
