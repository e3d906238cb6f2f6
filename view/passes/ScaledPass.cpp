#include "view/passes/ScaledPass.h"

#include "view/passes/QvGeometry.h"
#include "core/log/FailureLog.h"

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

ScaledPass::ScaledPass(const QByteArray &spreadSource)
    : m_spreadSource(spreadSource)
{
}

ScaledPass::~ScaledPass() = default;

QByteArray ScaledPass::defaultSpreadSource()
{
    return QByteArray(fragmentSource);
}

void ScaledPass::release()
{
    m_buffer.reset();
    m_program.reset();
}

// Built at the first smaller frame: a view that keeps up never needs it.
bool ScaledPass::build()
{
    if (m_program)
        return m_program->isLinked();
    m_program.reset(new QOpenGLShaderProgram);
    const bool built = m_program->create()
        && m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource)
        && m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, m_spreadSource)
        && m_program->link();
    if (!built)
        m_failure = "The shader that spreads the smaller frame over the view could not be built; "
                    "the scene is drawn at full size.\n"
            + FailureLog::fromDriver(m_program->log());
    return built;
}

bool ScaledPass::bindBuffer(const QSize &size)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    if (!m_buffer || m_buffer->size() != size) {
        m_buffer.reset(); // the old one goes first: only one is ever held
        m_buffer.reset(new QOpenGLFramebufferObject(size));
        if (m_buffer->isValid()) {
            gl->glBindTexture(GL_TEXTURE_2D, m_buffer->texture());
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
    }
    if (m_buffer->bind() && gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    GLint largest = 0;
    gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    m_failure = QStringLiteral("The framebuffer for the smaller frame (%1x%2 pixels; the renderer allows "
                               "up to %3) is not complete; the scene is drawn at full size.\n")
                    .arg(size.width()).arg(size.height()).arg(largest).toUtf8();
    m_buffer.reset();
    return false;
}

// No blending, no edge smoothing (which a buffer without samples would apply
// to the quad's diagonal) and no per-sample coverage: both steps write opaque
// pixels over the whole target.
bool ScaledPass::draw(GLuint viewFramebuffer, const QSize &pixels, double scale, QvGeometry &quad,
                        const std::function<void(const QSize &)> &drawScene)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    const QSize reduced = (QSizeF(pixels) * scale).toSize().expandedTo(QSize(1, 1));
    if (!build() || !bindBuffer(reduced)) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer);
        return false;
    }
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_POLYGON_SMOOTH);
    gl->glDisable(GL_MULTISAMPLE);
    gl->glViewport(0, 0, reduced.width(), reduced.height());
    drawScene(reduced);

    gl->glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer);
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    gl->glBindTexture(GL_TEXTURE_2D, m_buffer->texture());
    m_program->bind();
    quad.draw();
    return true;
}
