#include "view/QtRiver.h"

#include "view/QvFadeToBlack.h"
#include "view/QvGeometryRectangle.h"
#include "view/SettingsFile.h"
#include "view/ShaderLog.h"
#include "view/ViewSamples.h"

#include <QSurfaceFormat>

QtRiver::QtRiver(int screen, int screenCount, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_textureIndex(SettingsFile::readTexture())
    , m_samples(ViewSamples::count())
    , m_scene(screen, screenCount)
    , m_stats(screen)
    , m_showFrameRate(false)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QSurfaceFormat surfaceFormat = format();
    surfaceFormat.setSamples(m_samples);
    setFormat(surfaceFormat);

    m_geometry.reset(new QvGeometryRectangle(this));
    connect(this, &QOpenGLWidget::frameSwapped, this, &QtRiver::countFrame);
}

QtRiver::~QtRiver()
{
    // Free the GL objects in their own context rather than leaking them with a warning.
    makeCurrent();
    m_scale.release();
    m_scaledPass.release();
    m_scene.release();
    m_geometry.reset();
    doneCurrent();
}

void QtRiver::setStrip(int screen, int screenCount)
{
    m_scene.setStrip(screen, screenCount);
    m_stats.setScreen(screen);
}

void QtRiver::setTexture(int index)
{
    m_textureIndex = index;
    if (!isValid())
        return; // no context yet: initializeGL loads it
    makeCurrent();
    m_scene.loadTexture(index);
    doneCurrent();
}

int QtRiver::texture() const
{
    return m_textureIndex;
}

void QtRiver::saveSettings()
{
    SettingsFile::saveTexture(m_textureIndex);
}

void QtRiver::setFixedTime(double sceneTime)
{
    m_clock.fix(sceneTime);
}

void QtRiver::setClockOrigin(const QElapsedTimer &origin)
{
    m_clock.setOrigin(origin);
}

void QtRiver::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
}

void QtRiver::setFragmentShaderFile(const QString &path)
{
    m_scene.setFragmentShaderFile(path);
}

double QtRiver::renderScale() const
{
    return m_scale.scale();
}

void QtRiver::pinRenderScale(double scale)
{
    m_scale.pin(scale);
}

void QtRiver::timerEvent(QTimerEvent *event)
{
    QOpenGLWidget::timerEvent(event);
    update();
}

QSize QtRiver::minimumSizeHint() const
{
    return QSize(logicalDpiX() * 3 / 2, logicalDpiY());
}

QSize QtRiver::sizeHint() const
{
    return minimumSizeHint() * 2.0;
}

void QtRiver::initializeGL()
{
    initializeOpenGLFunctions();
    m_geometry->initialize();
    m_scale.initialize();
    setupProjection();
    m_scene.initialize(m_textureIndex, m_samples > 0);
    m_stats.start(reinterpret_cast<const char *>(glGetString(GL_RENDERER)), m_samples);

    startTimer(25, Qt::CoarseTimer);
}

// The shader counts device pixels (gl_FragCoord), so sizes handed to it and
// to the projection are in device pixels too, whatever the screen's scale.
QSize QtRiver::pixelSize() const
{
    return size() * devicePixelRatioF();
}

// One unit is one device pixel, the origin the bottom left corner.
void QtRiver::setupProjection()
{
    const QSize pixels = pixelSize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, pixels.width(), 0.0, pixels.height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void QtRiver::resizeGL(int, int)
{
    const QSize pixels = pixelSize();
    glViewport(0, 0, pixels.width(), pixels.height());
    setupProjection();
}

void QtRiver::paintGL()
{
    const QSize pixels = pixelSize();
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
        m_stats.drawOverlay(*this);
        otherPasses = true;
    }
    if (otherPasses)
        m_scene.restoreState();
}

// False when the smaller frame cannot be drawn: the reason goes to the log,
// and from then on the scene is drawn straight into the view.
bool QtRiver::drawScaled(const QSize &pixels, float time)
{
    auto drawScene = [&](const QSize &frame) { m_scene.draw(frame, pixels, time, *m_geometry); };
    if (m_scaledPass.draw(defaultFramebufferObject(), pixels, m_scale.scale(), *m_geometry, drawScene))
        return true;
    ShaderLog::write(m_scaledPass.failure());
    m_scale.pin(1.0);
    return false;
}

void QtRiver::countFrame()
{
    m_stats.frameShown(m_clock.elapsed(), m_scale.scale());
}
