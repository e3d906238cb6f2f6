#include "view/QvRiver.h"

#include "view/QvFadeToBlack.h"
#include "view/QvGeometryRectangle.h"
#include "view/SceneSupport.h"
#include "view/SettingsFile.h"
#include "view/ShaderLog.h"
#include "view/ViewSamples.h"

QvRiver::QvRiver(int screen, int screenCount)
    : m_textureIndex(SettingsFile::readTexture())
    , m_samples(ViewSamples::count())
    , m_geometry(new QvGeometryRectangle)
    , m_scene(screen, screenCount)
    , m_stats(screen)
    , m_showFrameRate(false)
{
}

QvRiver::~QvRiver() = default;

void QvRiver::setStrip(int screen, int screenCount)
{
    m_scene.setStrip(screen, screenCount);
    m_stats.setScreen(screen);
}

void QvRiver::setTexture(int index)
{
    m_textureIndex = index;
    if (!m_drawsScene || !makeRiverCurrent())
        return; // no context yet: initializeRiver loads it
    m_scene.loadTexture(index);
    doneRiverCurrent();
}

int QvRiver::texture() const
{
    return m_textureIndex;
}

void QvRiver::saveSettings()
{
    SettingsFile::saveTexture(m_textureIndex);
}

void QvRiver::setFixedTime(double sceneTime)
{
    m_clock.fix(sceneTime);
}

void QvRiver::setClockOrigin(const QElapsedTimer &origin)
{
    m_clock.setOrigin(origin);
}

void QvRiver::driveClock(qint64 elapsed)
{
    m_clock.drive(elapsed);
}

void QvRiver::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
}

void QvRiver::setFragmentShaderFile(const QString &path)
{
    m_scene.setFragmentShaderFile(path);
}

double QvRiver::renderScale() const
{
    return m_scale.scale();
}

void QvRiver::pinRenderScale(double scale)
{
    m_scale.pin(scale);
}

void QvRiver::initializeRiver()
{
    initializeOpenGLFunctions();
    // Before anything touches a shader: a driver short of what the scene
    // needs gets a black view and one line in the log.
    const SceneSupport::Offer offer = SceneSupport::ofCurrentContext();
    const QString shortfall = SceneSupport::shortfall(offer, false);
    if (!shortfall.isEmpty()) {
        m_drawsScene = false;
        ShaderLog::write(shortfall.toUtf8() + '\n');
        resizeRiver();
        m_stats.start(offer.renderer.constData(), m_samples);
        return;
    }
    // The smaller frame is drawn into a buffer: without them, full size.
    if (!offer.framebufferObjects) {
        ShaderLog::write(SceneSupport::shortfall(offer, true).toUtf8() + '\n');
        m_scale.pin(1.0);
    }
    m_geometry->initialize();
    m_scale.initialize();
    resizeRiver();
    m_scene.initialize(m_textureIndex, m_samples > 0);
    m_stats.start(reinterpret_cast<const char *>(glGetString(GL_RENDERER)), m_samples);
}

// Free the GL objects in their own context rather than leaking them with a warning.
void QvRiver::releaseRiver()
{
    if (!m_drawsScene)
        return;
    m_scale.release();
    m_scaledPass.release();
    m_scene.release();
    m_geometry.reset();
}

// One unit is one device pixel, the origin the bottom left corner.
void QvRiver::setupProjection(const QSize &pixels)
{
    m_projected = pixels;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, pixels.width(), 0.0, pixels.height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void QvRiver::resizeRiver()
{
    const QSize pixels = riverPixels();
    glViewport(0, 0, pixels.width(), pixels.height());
    setupProjection(pixels);
}

void QvRiver::paintRiver()
{
    const QSize pixels = riverPixels();
    // A window moved to a screen of another scale changes its device size
    // without a resize of its own.
    if (pixels != m_projected)
        resizeRiver();
    if (!m_drawsScene) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const SceneMoment moment = m_clock.moment();

    m_scale.beginFrame();
    bool otherPasses = m_scale.scale() < 1.0 && drawScaled(pixels, moment.time);
    if (!otherPasses)
        m_scene.draw(pixels, pixels, moment.time, *m_geometry);
    m_scale.endFrame();

    if (moment.brightness < 1.0f) {
        QvFadeToBlack::draw(pixels, moment.brightness);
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
bool QvRiver::drawScaled(const QSize &pixels, float time)
{
    auto drawScene = [&](const QSize &frame) { m_scene.draw(frame, pixels, time, *m_geometry); };
    if (m_scaledPass.draw(riverFramebuffer(), pixels, m_scale.scale(), *m_geometry, drawScene))
        return true;
    ShaderLog::write(m_scaledPass.failure());
    m_scale.pin(1.0);
    return false;
}

void QvRiver::riverFrameShown()
{
    m_stats.frameShown(m_clock.elapsed(), m_scale.scale());
}
