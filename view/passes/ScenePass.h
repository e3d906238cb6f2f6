#pragma once

#include <QOpenGLFunctions>
#include <QScopedPointer>
#include <QSize>
#include <QString>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QvGeometry;

// The river scene: the program built from the embedded shaders, the terrain
// texture, the shader's inputs and the one quad whose every pixel the
// fragment shader computes. Its GL state is set once and put back, by
// restoreState, after any other pass has changed it.
class ScenePass : protected QOpenGLFunctions
{
public:
    ScenePass(int screen, int screenCount);
    ~ScenePass();

    // The strip of the whole picture drawn: screen of screenCount.
    void setStrip(int screen, int screenCount);
    // Another fragment shader than the built-in one, to compare shaders'
    // speed; set before initialize.
    void setFragmentShaderFile(const QString &path) { m_fragmentPath = path; }

    // With the context current, before the first frame. A program that fails
    // to build leaves its log in Corvane.log and a white quad.
    void initialize(int textureIndex, bool multisampled);
    // With the context current, before it goes.
    void release();

    // The texture's image (Textures) in whatever context is current; an index
    // without an image samples black.
    void loadTexture(int textureIndex);

    // Draws the scene as a frame of the given size into the current viewport.
    // The quad is placed in the view's device pixels, which the projection maps
    // onto the whole viewport.
    void draw(const QSize &frame, const QSize &viewPixels, float time, QvGeometry &quad);

    // The scene's blending, smoothing, program and texture, after another pass.
    void restoreState();

private:
    void loadShaders();
    void bindTexture();

    int m_screen;
    int m_screenCount;
    QString m_fragmentPath = QStringLiteral(":/fragment.glsl");
    bool m_multisampled = true;
    QScopedPointer<QOpenGLShaderProgram> m_program;
    QScopedPointer<QOpenGLTexture> m_texture;
};
