#include "view/River.h"

#include "view/SceneSupport.h"
#include "core/log/FailureLog.h"
#include "core/settings/SettingsFile.h"
#include "view/ViewSamples.h"
#include "view/passes/FadeToBlack.h"
#include "view/passes/FrameRateFigure.h"
#include "view/passes/QvGeometryRectangle.h"

River::River(int screen, int screenCount)
    : m_textureIndex(SettingsFile::readTexture())
    , m_samples(ViewSamples::count())
    , m_geometry(new QvGeometryRectangle)
    , m_scene(screen, screenCount)
    , m_stats(screen)
{
}

River::~River() = default;

void River::setStrip(int screen, int screenCount)
{
    m_scene.setStrip(screen, screenCount);
    m_stats.setScreen(screen);
}

// Loaded with the next frame, in the surface's context: the caller may
// have any context current, or none.
void River::setTexture(int index)
{
    m_textureIndex = index;
    m_textureChosen = m_initialized;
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

QSurfaceFormat River::surfaceFormat(QSurfaceFormat format) const
{
    format.setSamples(m_samples);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    return format;
}

void River::initialize(const FrameTarget &target)
{
    initializeOpenGLFunctions();
    // Before anything touches a shader: a driver short of what the scene
    // needs gets a black view and one line in the log.
    const SceneSupport::Offer offer = SceneSupport::ofCurrentContext();
    const QString shortfall = SceneSupport::shortfall(offer, false);
    if (!shortfall.isEmpty()) {
        m_drawsScene = false;
        FailureLog::write(shortfall.toUtf8() + '\n');
        resize(target);
        m_stats.start(offer.renderer.constData(), m_samples);
        return;
    }
    // The smaller frame is drawn into a buffer: without them, full size.
    if (!offer.framebufferObjects) {
        FailureLog::write(SceneSupport::shortfall(offer, true).toUtf8() + '\n');
        m_scale.pin(1.0);
    }
    m_geometry->initialize();
    m_scale.initialize();
    resize(target);
    m_scene.initialize(m_textureIndex, m_samples > 0);
    m_textureChosen = false;
    m_initialized = true;
    m_stats.start(reinterpret_cast<const char *>(glGetString(GL_RENDERER)), m_samples);
}

// Free the GL objects in their own context rather than leaking them with a warning.
void River::release()
{
    if (!m_drawsScene)
        return;
    m_scale.release();
    m_scaledPass.release();
    m_scene.release();
    m_geometry.reset();
    m_initialized = false;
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

void River::resize(const FrameTarget &target)
{
    const QSize pixels = target.pixels();
    glViewport(0, 0, pixels.width(), pixels.height());
    setupProjection(pixels);
}

void River::draw(const FrameTarget &target)
{
    const QSize pixels = target.pixels();
    // A window moved to a screen of another scale changes its device size
    // without a resize of its own.
    if (pixels != m_projected)
        resize(target);
    if (!m_drawsScene) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (m_textureChosen) {
        m_scene.loadTexture(m_textureIndex);
        m_textureChosen = false;
    }
    const SceneMoment moment = m_clock.moment();

    m_scale.beginFrame();
    bool otherPasses = m_scale.scale() < 1.0 && drawScaled(target, moment.time);
    if (!otherPasses)
        m_scene.draw(pixels, pixels, moment.time, *m_geometry);
    m_scale.endFrame();

    if (moment.brightness < 1.0f) {
        FadeToBlack::draw(pixels, moment.brightness);
        otherPasses = true;
    }
    if (m_showFrameRate && target.paintDevice) {
        FrameRateFigure::draw(*target.paintDevice, target.size, m_stats.framesPerSecond());
        otherPasses = true;
    }
    if (otherPasses)
        m_scene.restoreState();
}

// False when the smaller frame cannot be drawn: the reason goes to the log,
// and from then on the scene is drawn straight into the target.
bool River::drawScaled(const FrameTarget &target, float time)
{
    const QSize pixels = target.pixels();
    auto drawScene = [&](const QSize &frame) { m_scene.draw(frame, pixels, time, *m_geometry); };
    if (m_scaledPass.draw(target.framebuffer, pixels, m_scale.scale(), *m_geometry, drawScene))
        return true;
    FailureLog::write(m_scaledPass.failure());
    m_scale.pin(1.0);
    return false;
}

void River::framePresented()
{
    m_stats.framePresented(m_clock.elapsed(), m_scale.scale());
}
