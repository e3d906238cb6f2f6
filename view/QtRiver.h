#pragma once

#include "view/FrameStats.h"
#include "view/QvAdaptiveScale.h"
#include "view/QvScaledPass.h"
#include "view/QvScenePass.h"
#include "view/ViewClock.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScopedPointer>

class QElapsedTimer;
class QvGeometry;

// The river view, in every mode: each frame the scene's fragment shader
// computes every pixel, drawn straight into the view or, when the renderer
// cannot keep up, smaller and spread over it; then the fade of a restart and
// the frame-rate figure when they are wanted. The widget keeps its own life
// (building, projecting, the passes in order, the tick); each pass and each
// other job is a class of its own.
class QtRiver : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    QtRiver(int screen, int screenCount, QWidget *parent = nullptr);
    ~QtRiver() override;

    // The strip of the picture this view shows: screen of screenCount.
    void setStrip(int screen, int screenCount);

    void setTexture(int index);
    int texture() const;
    // Writes the texture to Corvane.ini (SettingsFile).
    void saveSettings();

    // Stops the scene clock where an unbroken flight would show the given
    // scene time (half the seconds of running), for stills and tests. The
    // time goes through the same rule as the running clock.
    void setFixedTime(double sceneTime);
    // Measures the running time from the origin's start instead of from the
    // view's construction, so that views given one origin show one moment.
    void setClockOrigin(const QElapsedTimer &origin);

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
    void setupProjection();
    QSize pixelSize() const;
    bool drawScaled(const QSize &pixels, float time);
    void countFrame();

    int m_textureIndex;
    int m_samples; // asked for; format() reports the context's own once it exists
    ViewClock m_clock;
    QScopedPointer<QvGeometry> m_geometry;
    QvScenePass m_scene;
    QvScaledPass m_scaledPass;
    QvAdaptiveScale m_scale;
    FrameStats m_stats;
    bool m_showFrameRate;
};
