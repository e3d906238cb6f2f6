#pragma once

#include "view/FrameStats.h"
#include "view/QvAdaptiveScale.h"
#include "view/QvScaledPass.h"
#include "view/QvScenePass.h"
#include "view/ViewClock.h"

#include <QOpenGLFunctions>
#include <QScopedPointer>
#include <QSize>

class QElapsedTimer;
class QPaintDevice;
class QvGeometry;

// The river view's frames, whatever surface shows them: each frame the
// scene's fragment shader computes every pixel, drawn straight into the
// surface or, when the renderer cannot keep up, smaller and spread over it;
// then the fade of a restart and the frame-rate figure when they are wanted.
// Two surfaces share it: the widget that sits in a dialog (QtRiver) and the
// window that fills a screen or a host window (QtRiverWindow). The surface
// gives it a context, a size and a framebuffer, and calls it at each stage
// of its GL life.
class QvRiver : protected QOpenGLFunctions
{
public:
    QvRiver(int screen, int screenCount);
    virtual ~QvRiver();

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
    // The running time of the next frames: views that show strips of one
    // picture draw one moment together (FrameGroup).
    void driveClock(qint64 elapsed);

    // Draws the frame rate over the picture.
    void setShowFrameRate(bool show);

    // Draws with the fragment shader in this file instead of the built-in
    // one, to compare shaders' speed; set before the view is first drawn.
    void setFragmentShaderFile(const QString &path);

    // The scene is drawn at this scale of the view's device size and spread
    // over the view; it follows the renderer's speed unless pinned.
    double renderScale() const;
    void pinRenderScale(double scale);

    // Frames the surface has shown so far.
    long long framesShown() const { return m_stats.framesShown(); }

    // The surface asks for a frame this often.
    static constexpr int tickMilliseconds = 25;

protected:
    // Samples a pixel the surface's format asks for.
    int riverSamples() const { return m_samples; }

    // The surface's part. Current: false while it has no context yet.
    virtual bool makeRiverCurrent() = 0;
    virtual void doneRiverCurrent() = 0;
    // Its size in device-independent pixels, and device pixels to one of them.
    virtual QSize riverSize() const = 0;
    virtual qreal riverPixelRatio() const = 0;
    virtual GLuint riverFramebuffer() const = 0;
    // Where the frame-rate figure is painted, with the context current.
    virtual QPaintDevice &riverPaintDevice() = 0;

    // The size in device pixels: the shader counts them (gl_FragCoord).
    QSize riverPixels() const { return riverSize() * riverPixelRatio(); }

    // Called by the surface, its context current: once it has one, on each
    // resize, for each frame, and in its destructor before the context goes.
    void initializeRiver();
    void resizeRiver();
    void paintRiver();
    void releaseRiver();
    // After each frame the surface has shown.
    void riverFrameShown();

private:
    void setupProjection(const QSize &pixels);
    bool drawScaled(const QSize &pixels, float time);

    int m_textureIndex;
    int m_samples; // asked for; the surface's format reports the context's own once it exists
    ViewClock m_clock;
    QScopedPointer<QvGeometry> m_geometry;
    QvScenePass m_scene;
    QvScaledPass m_scaledPass;
    QvAdaptiveScale m_scale;
    FrameStats m_stats;
    bool m_showFrameRate;
    bool m_drawsScene = true; // false where the context lacks what the scene needs
    QSize m_projected; // device pixels the projection maps
};
