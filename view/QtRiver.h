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

    // Stops the scene clock at a given scene time, for stills and tests.
    void setFixedTime(float time);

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
    float sceneTime() const;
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
    std::optional<float> m_fixedTime;
    std::optional<FrameRate> m_frameRate; // only while shown
};
