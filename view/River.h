#pragma once

#include "view/FrameTarget.h"
#include "view/passes/ScaledPass.h"
#include "view/passes/ScenePass.h"
#include "view/timing/AdaptiveScale.h"
#include "view/timing/FrameStats.h"
#include "view/timing/ViewClock.h"

#include <QOpenGLFunctions>
#include <QScopedPointer>
#include <QSize>
#include <QSurfaceFormat>

class QvGeometry;

// The river's frames, whatever surface shows them: each frame the scene's
// fragment shader computes every pixel, drawn straight into the target or,
// when the renderer cannot keep up, smaller and spread over it; then the
// fade of a restart and the frame-rate figure when they are wanted.
// A surface owns one: it makes its context current and hands over the
// frame's target; presenting the frame is the surface's business.
class River : protected QOpenGLFunctions
{
public:
    River(int screen, int screenCount);
    ~River();

    // The strip of the picture this river shows: screen of screenCount.
    void setStrip(int screen, int screenCount);

    // The terrain texture; the next frame drawn uses it.
    void setTexture(int index);
    int texture() const;
    // Writes the texture to Corvane.ini (SettingsFile).
    void saveSettings();

    // Stops the scene clock where an unbroken flight would show the given
    // scene time (half the seconds of running), for stills and tests. The
    // time goes through the same rule as the running clock.
    void setFixedTime(double sceneTime);
    // The running time of the next frames: surfaces that show strips of one
    // picture draw one moment together (FrameGroup).
    void driveClock(qint64 elapsed);

    // Draws the frame rate over the picture.
    void setShowFrameRate(bool show);

    // Draws with the fragment shader in this file instead of the built-in
    // one, to compare shaders' speed; set before the first frame.
    void setFragmentShaderFile(const QString &path);

    // The scene is drawn at this scale of the target's device size and spread
    // over it; it follows the renderer's speed unless pinned.
    double renderScale() const;
    void pinRenderScale(double scale);
    // The largest scale the adaptive scale may reach.
    void capRenderScale(double scale) { m_scale.setCeiling(scale); }

    // The format a surface asks for: the samples a pixel the river wants, 8 bits
    // for each colour channel and no alpha. Without a depth asked for, some
    // platforms hand out 16-bit buffers (RGB565), in which the sky shows bands;
    // the picture is opaque, and a compositor need not blend it.
    QSurfaceFormat surfaceFormat(QSurfaceFormat format) const;

    // Frames the surface has presented so far.
    long long framesPresented() const { return m_stats.framesPresented(); }

    // With the surface's context current: once it has one, when its size
    // changes, for each frame, and before the context goes.
    void initialize(const FrameTarget &target);
    void resize(const FrameTarget &target);
    void draw(const FrameTarget &target);
    void release();
    // After each frame the surface has presented.
    void framePresented();

private:
    void setupProjection(const QSize &pixels);
    bool drawScaled(const FrameTarget &target, float time);

    int m_textureIndex;
    bool m_textureChosen = false; // since the texture was last loaded
    int m_samples; // asked for; the surface's format reports the context's own once it exists
    ViewClock m_clock;
    QScopedPointer<QvGeometry> m_geometry;
    ScenePass m_scene;
    ScaledPass m_scaledPass;
    AdaptiveScale m_scale;
    FrameStats m_stats;
    bool m_showFrameRate = false;
    bool m_initialized = false;
    bool m_drawsScene = true; // false where the context lacks what the scene needs
    QSize m_projected; // device pixels the projection maps
};
