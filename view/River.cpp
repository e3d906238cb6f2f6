#include "view/River.h"

#include "view/passes/FadeToBlack.h"
#include "view/passes/QvGeometryRectangle.h"
#include "view/SettingsFile.h"
#include "view/ShaderLog.h"
#include "view/ViewSamples.h"

River::River(int screen, int screenCount)
    : m_textureIndex(SettingsFile::readTexture())
    , m_samples(ViewSamples::count())
    , m_geometry(new QvGeometryRectangle)
    , m_scene(screen, screenCount)
    , m_stats(screen)
    , m_showFrameRate(false)
{
}

River::~River() = default;

void River::setStrip(int screen, int screenCount)
{
    m_scene.setStrip(screen, screenCount);
    m_stats.setScreen(screen);
}

void River::setTexture(int index)
{
    m_textureIndex = index;
    if (!makeRiverCurrent())
        return; // no context yet: initializeRiver loads it
    m_scene.loadTexture(index);
    doneRiverCurrent();
}

int River::texture() const
{
    return m_textureIndex;
}

void River::saveSettings()
{
    SettingsFile::saveTexture(m_textureIndex);
}

void River::setFixedTime(double sceneTime)
{
    m_clock.fix(sceneTime);
}

void River::setClockOrigin(const QElapsedTimer &origin)
{
    m_clock.setOrigin(origin);
}

void River::driveClock(qint64 elapsed)
{
    m_clock.drive(elapsed);
}

void River::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
}

void River::setFragmentShaderFile(const QString &path)
{
    m_scene.setFragmentShaderFile(path);
}

double River::renderScale() const
{
    return m_scale.scale();
}

void River::pinRenderScale(double scale)
{
    m_scale.pin(scale);
}

void River::initializeRiver()
{
    initializeOpenGLFunctions();
    m_geometry->initialize();
    m_scale.initialize();
    resizeRiver();
    m_scene.initialize(m_textureIndex, m_samples > 0);
    m_stats.start(reinterpret_cast<const char *>(glGetString(GL_RENDERER)), m_samples);
}

// Free the GL objects in their own context rather than leaking them with a warning.
void River::releaseRiver()
{
    m_scale.release();
    m_scaledPass.release();
    m_scene.release();
    m_geometry.reset();
}

// One unit is one device pixel, the origin the bottom left corner.
void River::setupProjection(const QSize &pixels)
{
    m_projected = pixels;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, pixels.width(), 0.0, pixels.height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void River::resizeRiver()
{
    const QSize pixels = riverPixels();
    glViewport(0, 0, pixels.width(), pixels.height());
    setupProjection(pixels);
}

void River::paintRiver()
{
    const QSize pixels = riverPixels();
    // A window moved to a screen of another scale changes its device size
    // without a resize of its own.
    if (pixels != m_projected)
        resizeRiver();
    const SceneMoment moment = m_clock.moment();

    m_scale.beginFrame();
    bool otherPasses = m_scale.scale() < 1.0 && drawScaled(pixels, moment.time);
    if (!otherPasses)
        m_scene.draw(pixels, pixels, moment.time, *m_geometry);
    m_scale.endFrame();

    if (moment.brightness < 1.0f) {
        FadeToBlack::draw(pixels, moment.brightness);
        otherPasses = true;
    }
    if (m_showFrameRate) {
        m_stats.drawOverlay(riverPaintDevice(), riverSize());
        otherPasses = true;
    }
    if (otherPasses)
        m_scene.restoreState();
}

// False when the smaller frame cannot be drawn: the reason goes to the log,
// and from then on the scene is drawn straight into the view.
bool River::drawScaled(const QSize &pixels, float time)
{
    auto drawScene = [&](const QSize &frame) { m_scene.draw(frame, pixels, time, *m_geometry); };
    if (m_scaledPass.draw(riverFramebuffer(), pixels, m_scale.scale(), *m_geometry, drawScene))
        return true;
    ShaderLog::write(m_scaledPass.failure());
    m_scale.pin(1.0);
    return false;
}

void River::riverFrameShown()
{
    m_stats.frameShown(m_clock.elapsed(), m_scale.scale());
}
