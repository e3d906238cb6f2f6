#include "view/QtRiverWindow.h"

#include "view/RiverFormat.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QSurfaceFormat>
#include <QTimerEvent>

QtRiverWindow::QtRiverWindow(int screen, int screenCount, QWindow *parent)
    : QWindow(parent)
    , QvRiver(screen, screenCount)
{
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat surfaceFormat = riverFormat(requestedFormat(), riverSamples());
    // The tick paces the frames. On Wayland a swap would otherwise wait for
    // the compositor to draw its output, so windows on several outputs would
    // show their frames up to a refresh apart, and the strips not join.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        surfaceFormat.setSwapInterval(0);
    setFormat(surfaceFormat);
}

// The GL objects and the context go while the native window still exists.
QtRiverWindow::~QtRiverWindow()
{
    if (m_context && handle() && m_context->makeCurrent(this)) {
        m_paintDevice.reset();
        releaseRiver();
        m_context->doneCurrent();
    }
}

bool QtRiverWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest)
        render();
    return QWindow::event(event);
}

// The first frame as soon as the window can be seen, and a fresh one
// whenever it is uncovered.
void QtRiverWindow::exposeEvent(QExposeEvent *)
{
    render();
}

void QtRiverWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tick.timerId())
        return QWindow::timerEvent(event);
    requestUpdate();
}

void QtRiverWindow::setGrouped(bool grouped)
{
    m_grouped = grouped;
    if (grouped)
        m_tick.stop();
}

void QtRiverWindow::render()
{
    if (drawFrame())
        showFrame();
}

bool QtRiverWindow::makeContextCurrent()
{
    if (m_context)
        return m_context->makeCurrent(this);
    m_context.reset(new QOpenGLContext);
    m_context->setFormat(requestedFormat());
    if (!m_context->create() || !m_context->makeCurrent(this))
        return false;
    initializeRiver();
    if (!m_grouped)
        m_tick.start(tickMilliseconds, Qt::CoarseTimer, this);
    return true;
}

bool QtRiverWindow::surfaceStands() const
{
    return !m_surfaceCheck || m_surfaceCheck();
}

bool QtRiverWindow::drawFrame()
{
    if (!isExposed() || !surfaceStands() || !makeContextCurrent())
        return false;
    paintRiver();
    // The group shows its frames one right after another only if the
    // renderer has finished each before.
    if (m_grouped)
        glFinish();
    return true;
}

void QtRiverWindow::showFrame()
{
    if (!surfaceStands() || !m_context->makeCurrent(this))
        return;
    m_context->swapBuffers(this);
    riverFrameShown();
}

bool QtRiverWindow::makeRiverCurrent()
{
    return m_context && handle() && m_context->makeCurrent(this);
}

void QtRiverWindow::doneRiverCurrent()
{
    m_context->doneCurrent();
}

QSize QtRiverWindow::riverSize() const
{
    return size();
}

qreal QtRiverWindow::riverPixelRatio() const
{
    return devicePixelRatio();
}

GLuint QtRiverWindow::riverFramebuffer() const
{
    return m_context->defaultFramebufferObject();
}

QPaintDevice &QtRiverWindow::riverPaintDevice()
{
    if (!m_paintDevice)
        m_paintDevice.reset(new QOpenGLPaintDevice);
    m_paintDevice->setSize(riverPixels());
    m_paintDevice->setDevicePixelRatio(riverPixelRatio());
    return *m_paintDevice;
}
