#pragma once

#include "view/River.h"

#include <QOpenGLWidget>

// The river view as a widget, for a place among other widgets: the settings
// dialog's live preview. Its frames are composed into the dialog's window;
// windows that the picture fills use RiverWindow, which draws the same
// frames straight into the window.
class QtRiver : public QOpenGLWidget
{
    Q_OBJECT

public:
    QtRiver(int screen, int screenCount, QWidget *parent = nullptr);
    ~QtRiver() override;

    void setTexture(int index);
    int texture() const;
    void saveSettings();

    River &river() { return m_river; }
    const River &river() const { return m_river; }

protected:
    void timerEvent(QTimerEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    FrameTarget target();

    River m_river;
};
