#pragma once

#include "view/FrameRate.h"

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
    void fadeTowardsBlack(float brightness);
    void drawFrameRate();

    int m_screen;
    int m_screenCount;
    QString m_iniPath;
    QString m_logPath;
    int m_textureIndex;
    QElapsedTimer m_timer;
    QScopedPointer<QvGeometry> m_geometry;
    QScopedPointer<QOpenGLShaderProgram> m_program;
    QScopedPointer<QOpenGLTexture> m_texture;
    std::optional<double> m_fixedElapsed; // milliseconds
    std::optional<FrameRate> m_frameRate; // only while shown
};
