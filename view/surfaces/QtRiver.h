#pragma once

#include "view/River.h"

#include <QOpenGLWidget>

// The river view as a widget, for a place among other widgets: the settings
// dialog's live preview. Windows that fill a screen or a host window use
// RiverWindow, which draws the same frames straight into the window.
class QtRiver : public QOpenGLWidget, public River
{
    Q_OBJECT

public:
    QtRiver(int screen, int screenCount, QWidget *parent = nullptr);
    ~QtRiver() override;

protected:
    void timerEvent(QTimerEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

    bool makeRiverCurrent() override;
    void doneRiverCurrent() override;
    QSize riverSize() const override;
    qreal riverPixelRatio() const override;
    GLuint riverFramebuffer() const override;
    QPaintDevice &riverPaintDevice() override;
};
