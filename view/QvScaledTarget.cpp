/*
 * Draws a frame at one size into an offscreen texture and stretches it over another framebuffer.
 * After initialize() has built the program, each frame calls bind(), draws its scene, then calls
 * drawTo(), which samples the buffer's texture. drawTo() uses both the program and the buffer
 * unchecked, so both earlier calls must have happened, with the context current.
 */
#include "view/QvScaledTarget.h"

#include "view/QvGeometry.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {

// The unit square fills the viewport; each pixel reads the buffer at its own
// place, between the buffer's texels.
const char vertexSource[] =
    "varying vec2 place;\n"
    "void main()\n"
    "{\n"
    "    place = gl_Vertex.xy + 0.5;\n"
    "    gl_Position = vec4(2.0 * gl_Vertex.xy, 0.0, 1.0);\n"
    "}\n";

const char fragmentSource[] =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D frame;\n"
    "varying vec2 place;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(frame, place);\n"
    "}\n";

}

QvScaledTarget::QvScaledTarget() = default;

QvScaledTarget::~QvScaledTarget() = default;

void QvScaledTarget::initialize()
{
    m_program.reset(new QOpenGLShaderProgram);
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    m_program->link();
}

void QvScaledTarget::release()
{
    m_buffer.reset();
    m_program.reset();
}

// The viewport stays as it was, so the caller sets it to this size before drawing.
void QvScaledTarget::bind(const QSize &size)
{
    if (!m_buffer || m_buffer->size() != size) {
        m_buffer.reset(); // the old one goes first: only one is ever held
        m_buffer.reset(new QOpenGLFramebufferObject(size));
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        gl->glBindTexture(GL_TEXTURE_2D, m_buffer->texture());
        // Qt creates the texture with nearest filtering. The filter is kept in the texture object,
        // so setting it once for each new buffer is enough.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    m_buffer->bind();
}

void QvScaledTarget::drawTo(GLuint framebuffer, const QSize &viewport, QvGeometry &quad)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    // The program's sampler is never assigned and so reads texture unit 0, which must be the
    // active unit here.
    gl->glBindTexture(GL_TEXTURE_2D, m_buffer->texture());
    m_program->bind();
    quad.draw();
    m_program->release();
}
