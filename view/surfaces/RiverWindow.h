#pragma once

#include "view/River.h"

#include <QBasicTimer>
#include <QScopedPointer>
#include <QWindow>

#include <functional>

class QOpenGLContext;
class QOpenGLPaintDevice;

// The river view as a window of its own, for windows that the picture fills:
// a screen, or another program's window. Frames go straight into the
// window's surface and are swapped: a widget's frames are drawn into a buffer
// and then composed into their window, which on a software renderer costs
// as much again as the scene at its smallest scale.
class RiverWindow : public QWindow
{
    Q_OBJECT

public:
    // For the windows made from here on: the tick alone paces the frames. On
    // Wayland a swap would otherwise wait for the compositor to draw its
    // output, so windows on several outputs would present their frames up to
    // a refresh apart, and the strips not join.
    static void swapWithoutWaiting();

    RiverWindow(int screen, int screenCount, QWindow *parent = nullptr);
    ~RiverWindow() override;

    River &river() { return m_river; }
    const River &river() const { return m_river; }

    // In a FrameGroup, which ticks for its windows: the window keeps no tick
    // of its own, and draws and presents each frame when the group says.
    void setGrouped(bool grouped);
    // Asleep, a window that ticks on its own draws nothing, not even when
    // exposed; its clock runs on, and waking, it draws the current moment.
    void setAsleep(bool asleep);
    // Draws the next frame without presenting it; false when it cannot be seen.
    bool draw();
    // Presents the frame drawn last.
    void present();

    // Asked before each frame is drawn and before it is presented: false when
    // the native window may be gone, as when another program's window that
    // holds it went away. The software renderer reads a vanished window's
    // size as garbage and crashes, so nothing is drawn or presented then; the
    // window's owner ends the program.
    void setNativeWindowCheck(const std::function<bool()> &check) { m_nativeWindowCheck = check; }

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void drawAndPresent();
    // The context, made with the first frame that can be seen; the river
    // set up in it and, unless grouped, the tick started.
    bool createContext();
    bool makeCurrent();
    bool nativeWindowExists() const;
    FrameTarget target();

    River m_river;
    QScopedPointer<QOpenGLContext> m_context; // made at the first exposure
    QScopedPointer<QOpenGLPaintDevice> m_paintDevice;
    QBasicTimer m_tick;
    bool m_grouped = false;
    bool m_asleep = false;
    std::function<bool()> m_nativeWindowCheck;
};
