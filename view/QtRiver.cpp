#include "view/QtRiver.h"

#include "view/QvGeometryRectangle.h"
#include "view/SceneClock.h"
#include "view/SettingsPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTextCodec>

#include <cstdio>

namespace {

const QString textureKey = QStringLiteral("Texture");

// The toolkit reads the driver's log as Latin-1, which garbles any non-ASCII
// text. Take the driver's bytes back: most drivers write UTF-8 already; other
// text is taken in the local 8-bit encoding.
QByteArray driverLogAsUtf8(const QString &log)
{
    const QByteArray bytes = log.toLatin1();
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return bytes;
    return QString::fromLocal8Bit(bytes).toUtf8();
}

bool writeTextureIndex(const QString &path, int index)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(textureKey, index);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}

QtRiver::QtRiver(int screen, int screenCount, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_screen(screen)
    , m_screenCount(screenCount)
    , m_iniPath(SettingsPaths::besideExecutable(QStringLiteral("Corvane.ini")))
    , m_logPath(SettingsPaths::besideExecutable(QStringLiteral("Corvane.log")))
    , m_fragmentPath(QStringLiteral(":/fragment.glsl"))
    , m_textureIndex(0)
    , m_framesShown(0)
    , m_printFrameStats(qEnvironmentVariableIntValue("CORVANE_FRAME_STATS") != 0)
    , m_showFrameRate(false)
{
    m_timer.start();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QSurfaceFormat surfaceFormat = format();
    surfaceFormat.setSamples(4);
    setFormat(surfaceFormat);

    m_geometry.reset(new QvGeometryRectangle(this));
    readSettings();

    // Pinned from outside for measurements: a scale in (0, 1].
    bool pinned = false;
    const double scale = qEnvironmentVariable("CORVANE_RENDER_SCALE").toDouble(&pinned);
    if (pinned && scale > 0.0 && scale <= 1.0)
        m_renderScale.pin(scale);
    connect(this, &QOpenGLWidget::frameSwapped, this, &QtRiver::countFrame);
}

QtRiver::~QtRiver()
{
    // Free the GL objects in their own context rather than leaking them with a warning.
    makeCurrent();
    m_frameTimer.release();
    m_scaledTarget.release();
    m_texture.reset();
    m_program.reset();
    m_geometry.reset();
    doneCurrent();
}

void QtRiver::setTexture(int index)
{
    m_textureIndex = index;
    if (!isValid())
        return; // no context yet: initializeGL loads it
    makeCurrent();
    loadTexture();
    doneCurrent();
}

int QtRiver::texture() const
{
    return m_textureIndex;
}

void QtRiver::setFixedTime(double sceneTime)
{
    m_fixedElapsed = SceneClock::elapsedFor(sceneTime);
}

void QtRiver::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
}

void QtRiver::setFragmentShaderFile(const QString &path)
{
    m_fragmentPath = path;
}

double QtRiver::renderScale() const
{
    return m_renderScale.scale();
}

void QtRiver::pinRenderScale(double scale)
{
    m_renderScale.pin(scale);
}

void QtRiver::readSettings()
{
    const QString path = SettingsPaths::iniPathForReading();
    if (!QFileInfo::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    m_textureIndex = settings.value(textureKey, QVariant()).toInt();
}

void QtRiver::saveSettings()
{
    const QString userPath = SettingsPaths::userIniPath();
    if (!QFileInfo::exists(userPath) && writeTextureIndex(m_iniPath, m_textureIndex))
        return;
    QDir().mkpath(SettingsPaths::userFolder());
    writeTextureIndex(userPath, m_textureIndex);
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
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);

    m_geometry->initialize();
    m_frameTimer.initialize();
    m_scaledTarget.initialize();
    loadTexture();
    setupProjection();
    loadShaders();

    startTimer(25, Qt::CoarseTimer);
}

void QtRiver::loadTexture()
{
    const QImage image(QStringLiteral(":/iChannel%1.png").arg(m_textureIndex));
    m_texture.reset(new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps));
    m_texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
}

void QtRiver::loadShaders()
{
    makeCurrent();
    m_program.reset(new QOpenGLShaderProgram(this));
    const bool built = m_program->create()
        && m_program->addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/vertex.glsl"))
        && m_program->addShaderFromSourceFile(QOpenGLShader::Fragment, m_fragmentPath)
        && m_program->link()
        && m_program->bind();
    if (!built)
        writeLog(driverLogAsUtf8(m_program->log()));
}

void QtRiver::writeLog(const QByteArray &text)
{
    QFile file(m_logPath);
    if (!file.open(QIODevice::WriteOnly)) {
        QDir().mkpath(SettingsPaths::userFolder());
        file.setFileName(SettingsPaths::userFolder() + QStringLiteral("/Corvane.log"));
        file.open(QIODevice::WriteOnly);
    }
    file.write(text);
}

// The shader counts device pixels (gl_FragCoord), so sizes handed to it and
// to the projection are in device pixels too, whatever the screen's scale.
QSize QtRiver::pixelSize() const
{
    return size() * devicePixelRatioF();
}

SceneMoment QtRiver::sceneMoment() const
{
    return SceneClock::at(m_fixedElapsed ? *m_fixedElapsed : static_cast<double>(m_timer.elapsed()));
}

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
    const SceneMoment moment = sceneMoment();
    const double scale = m_renderScale.scale();
    m_frameTimer.begin(scale);
    if (scale < 1.0)
        drawScaled(pixels, scale, moment.time);
    else
        drawScene(pixels, moment.time);
    m_frameTimer.end();

    QvFrameTimer::Cost cost;
    while (m_frameTimer.take(cost))
        m_renderScale.frame(cost.tag, cost.milliseconds);

    if (moment.brightness < 1.0f)
        fadeTowardsBlack(moment.brightness);
    if (m_showFrameRate)
        drawFrameRate();
}

// Drawn smaller, then spread over the view. Both passes write opaque pixels
// over the whole target: no blending, no edge smoothing (which a buffer without
// samples would apply to the quad's diagonal) and no per-sample coverage.
void QtRiver::drawScaled(const QSize &pixels, double scale, float time)
{
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_MULTISAMPLE);
    const QSize reduced = (QSizeF(pixels) * scale).toSize().expandedTo(QSize(1, 1));
    m_scaledTarget.bind(reduced);
    glViewport(0, 0, reduced.width(), reduced.height());
    drawScene(reduced, time);
    m_scaledTarget.drawTo(defaultFramebufferObject(), pixels, *m_geometry);
    // The scene's texture and program stay bound between frames, as at scale 1.
    bindSceneTexture();
    if (m_program->isLinked())
        m_program->bind();
    glEnable(GL_BLEND);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_MULTISAMPLE);
}

// The shader is told the size of the frame it draws, so that framing and strips
// hold at any scale. The projection and the quad stay in the view's device
// pixels: the quad covers whichever viewport is set.
void QtRiver::drawScene(const QSize &frame, float time)
{
    bindSceneTexture();
    if (m_program->isLinked()) {
        m_program->setUniformValue("iHeight", static_cast<GLfloat>(frame.height()));
        m_program->setUniformValue("iTime", time);
        m_program->setUniformValue("iWidth", static_cast<GLfloat>(frame.width()));
        m_program->setUniformValue("iScreen", m_screen);
        m_program->setUniformValue("iScreenCount", m_screenCount);
    }

    const QSize pixels = pixelSize();
    glPushMatrix();
    glScaled(pixels.width(), pixels.height(), 1.0);
    glTranslated(0.5, 0.5, 0.0);
    m_geometry->draw();
    glPopMatrix();
}

// Multiplies the frame just drawn by the brightness: one rectangle over the
// whole view through the fixed-function pipeline, so the shader runs only
// once. The alpha the shader wrote stays 1.
void QtRiver::fadeTowardsBlack(float brightness)
{
    m_program->release();
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor4f(brightness, brightness, brightness, 1.0f);
    const QSize pixels = pixelSize();
    glRectd(0.0, 0.0, pixels.width(), pixels.height());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_program->isLinked())
        m_program->bind();
}

void QtRiver::drawFrameRate()
{
    const QString text = QStringLiteral("FPS: %1").arg(m_frameRate.perSecond());
    const int margin = qMax(2, height() / 60);
    const QRect area = rect().adjusted(margin, margin, -margin, -margin);
    {
        QPainter painter(this);
        QFont font = painter.font();
        font.setPixelSize(qBound(12, height() / 24, 32));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignBottom, text);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignBottom, text);
    }
    // The painter leaves its own program and state behind; the next frame expects ours.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_MULTISAMPLE);
    if (m_program->isLinked())
        m_program->bind();
}

void QtRiver::bindSceneTexture()
{
    if (m_texture->isCreated())
        m_texture->bind();
    else
        glBindTexture(GL_TEXTURE_2D, 0); // no image: an incomplete texture samples black
}

void QtRiver::countFrame()
{
    const qint64 now = m_timer.elapsed();
    m_frameRate.frame(now);
    ++m_framesShown;
    if (m_printFrameStats && m_frameRate.takeNewSecond())
        std::fprintf(stderr, "Corvane: screen %d: %d fps, scale %.3f (frame %lld at %.3f s)\n", m_screen,
                     m_frameRate.perSecond(), m_renderScale.scale(), m_framesShown, now / 1000.0);
}
