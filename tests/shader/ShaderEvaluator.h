#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScopedPointer>
#include <QSize>
#include <QString>
#include <QVector4D>
#include <QVector>

#include <functional>

class QOpenGLShaderProgram;
class QOpenGLTexture;

// Inputs of one evaluation: the arguments a, b and c of Evaluate.
struct EvalCase
{
    QVector4D a;
    QVector4D b;
    QVector4D c;
};

// Runs pieces of the scene's fragment shader on the GPU and reads the
// results back as floats.
class ShaderEvaluator
{
public:
    ShaderEvaluator();
    ~ShaderEvaluator();

    bool isValid() const { return m_valid; }

    // The terrain texture bound to unit 0 from now on; a null image unbinds it.
    void setTexture(const QImage &image);
    QString log() const { return m_log; }

    // The scene's fragment shader with its main renamed to sceneMain, so that
    // a test main can follow it.
    static QString sceneSource();

    // Runs `vec4 Evaluate(vec4 a, vec4 b, vec4 c, vec2 quad)` with the given
    // body once per case. Each case covers a 2x2 block of pixels with equal
    // inputs, so screen-space derivatives inside it are 0; quad is the
    // pixel's place in its block, (0, 0) for the pixel read back.
    QVector<QVector4D> evaluate(const QString &body, const QVector<EvalCase> &cases);

    // Runs a complete fragment shader over a viewport of the given size and
    // returns every pixel, bottom row first. The vertex shader is the
    // scene's own, the quad the view's own geometry.
    QVector<QVector4D> render(const QString &fragmentSource, QSize size,
                              const std::function<void(QOpenGLShaderProgram &)> &setUniforms = {},
                              unsigned internalFormat = 0x8814 /* GL_RGBA32F */);

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QScopedPointer<QOpenGLTexture> m_texture;
    bool m_valid = false;
    QString m_log;
};
