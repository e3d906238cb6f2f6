#pragma once

#include "view/FrameRate.h"
#include "view/QvFrameTimer.h"
#include "view/QvScaledTarget.h"
#include "view/RenderScale.h"

#include <QElapsedTimer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScopedPointer>

#include <optional>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QvGeometry;
struct SceneMoment;

// The river view: one screen-filling quad per frame, every pixel computed by
// the scene's fragment shader.
class QtRiver : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    QtRiver(int screen, int screenCount, QWidget *parent = nullptr);
    ~QtRiver() override;

    void setTexture(int index);
    int texture() const;
    void saveSettings();

    // Stops the scene clock where an unbroken flight would show the given
    // scene time (half the seconds of running), for stills and tests. The
    // time goes through the same rule as the running clock.
    void setFixedTime(double sceneTime);

    // Draws the frame rate over the picture.
    void setShowFrameRate(bool show);

    // Draws with the fragment shader in this file instead of the built-in
    // one, to compare shaders' speed; set before the view is first drawn.
    void setFragmentShaderFile(const QString &path);

    // The scene is drawn at this scale of the view's device size and spread
    // over the view; it follows the renderer's speed unless pinned.
    double renderScale() const;
    void pinRenderScale(double scale);

protected:
    void timerEvent(QTimerEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void readSettings();
    void loadTexture();
    void loadShaders();
    void writeLog(const QByteArray &text);
    void setupProjection();
    QSize pixelSize() const;
    SceneMoment sceneMoment() const;
    void drawScaled(const QSize &pixels, double scale, float time);
    void drawScene(const QSize &frame, float time);
    void fadeTowardsBlack(float brightness);
    void drawFrameRate();
    void bindSceneTexture();
    void countFrame();

    int m_screen;
    int m_screenCount;
    QString m_iniPath;
    QString m_logPath;
    QString m_fragmentPath;
    int m_textureIndex;
    QElapsedTimer m_timer;
    QScopedPointer<QvGeometry> m_geometry;
    QScopedPointer<QOpenGLShaderProgram> m_program;
    QScopedPointer<QOpenGLTexture> m_texture;
    std::optional<double> m_fixedElapsed; // milliseconds
    RenderScale m_renderScale;
    QvFrameTimer m_frameTimer;
    QvScaledTarget m_scaledTarget;
    FrameRate m_frameRate;
    long long m_framesShown;
    bool m_printFrameStats;
    bool m_showFrameRate;
};
