#include "view/passes/ScenePass.h"

#include "view/passes/QvGeometry.h"
#include "core/log/FailureLog.h"
#include "core/settings/Textures.h"

#include <QImage>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

ScenePass::ScenePass(int screen, int screenCount)
    : m_screen(screen)
    , m_screenCount(screenCount)
{
}

ScenePass::~ScenePass() = default;

void ScenePass::setStrip(int screen, int screenCount)
{
    m_screen = screen;
    m_screenCount = screenCount;
}

void ScenePass::initialize(int textureIndex, bool multisampled)
{
    initializeOpenGLFunctions();
    m_multisampled = multisampled;
    loadTexture(textureIndex);
    loadShaders();
    restoreState();
}

void ScenePass::release()
{
    m_texture.reset();
    m_program.reset();
}

void ScenePass::loadTexture(int textureIndex)
{
    const QImage image(Textures::resourcePath(textureIndex));
    m_texture.reset(new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps));
    m_texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
}

void ScenePass::loadShaders()
{
    m_program.reset(new QOpenGLShaderProgram);
    const bool built = m_program->create()
        && m_program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/vertex.glsl"))
        && m_program->addShaderFromSourceFile(QOpenGLShader::Fragment, m_fragmentPath)
        && m_program->link();
    if (!built)
        FailureLog::write(FailureLog::fromDriver(m_program->log()));
}

// The shader is told the size of the frame it draws, so that framing and strips
// hold at any scale.
void ScenePass::draw(const QSize &frame, const QSize &viewPixels, float time, QvGeometry &quad)
{
    bindTexture();
    if (m_program->isLinked()) {
        m_program->setUniformValue("iHeight", static_cast<GLfloat>(frame.height()));
        m_program->setUniformValue("iTime", time);
        m_program->setUniformValue("iWidth", static_cast<GLfloat>(frame.width()));
        m_program->setUniformValue("iScreen", m_screen);
        m_program->setUniformValue("iScreenCount", m_screenCount);
    }

    glPushMatrix();
    glScaled(viewPixels.width(), viewPixels.height(), 1.0);
    glTranslated(0.5, 0.5, 0.0);
    quad.draw();
    glPopMatrix();
}

// Every frame writes opaque pixels over the whole view, so blending replaces
// the picture. Edge smoothing without samples would blend the quad's diagonal.
void ScenePass::restoreState()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_multisampled) {
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_POLYGON_SMOOTH);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    } else {
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_POLYGON_SMOOTH);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f); // a failed build shows a white quad
    bindTexture();
    if (m_program->isLinked())
        m_program->bind();
    else
        glUseProgram(0);
}

void ScenePass::bindTexture()
{
    if (m_texture->isCreated())
        m_texture->bind();
    else
        glBindTexture(GL_TEXTURE_2D, 0); // no image: an incomplete texture samples black
}
