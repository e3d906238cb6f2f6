#pragma once

#include <QByteArray>
#include <QScopedPointer>
#include <QSize>
#include <qopengl.h>

#include <functional>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QvGeometry;

// The scene drawn smaller than the view: into an offscreen colour buffer,
// which is then spread over the whole view with linear filtering. It sets the
// GL state it needs and leaves the scene's to be put back after it.
class ScaledPass
{
public:
    // The spreading shader's fragment source; another one only shows how a
    // failed build is handled.
    explicit ScaledPass(const QByteArray &spreadSource = defaultSpreadSource());
    ~ScaledPass();

    static QByteArray defaultSpreadSource();

    // With the context current, before it goes.
    void release();

    // Draws the scene, through drawScene, as a frame of pixels * scale and
    // spreads it over viewFramebuffer. When the program or the buffer cannot
    // be made it draws nothing, leaves viewFramebuffer bound and returns false;
    // failure() then says why.
    bool draw(GLuint viewFramebuffer, const QSize &pixels, double scale, QvGeometry &quad,
              const std::function<void(const QSize &frame)> &drawScene);

    // Why drawing failed, as a text for Corvane.log; empty while nothing failed.
    QByteArray failure() const { return m_failure; }

private:
    bool build();
    bool bindBuffer(const QSize &size);

    QByteArray m_spreadSource;
    QByteArray m_failure;
    QScopedPointer<QOpenGLFramebufferObject> m_buffer;
    QScopedPointer<QOpenGLShaderProgram> m_program;
};
