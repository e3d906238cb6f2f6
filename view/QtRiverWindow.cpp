#include "view/QtRiverWindow.h"

#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QSurfaceFormat>

QtRiverWindow::QtRiverWindow(int screen, int screenCount, QWindow *parent)
    : QWindow(parent)
    , QvRiver(screen, screenCount)
{
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat surfaceFormat = requestedFormat();
    surfaceFormat.setSamples(riverSamples());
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
    QWindow::timerEvent(event);
    requestUpdate();
}

void QtRiverWindow::render()
{
    if (!isExposed())
        return;
    if (!m_context) {
        m_context.reset(new QOpenGLContext);
        m_context->setFormat(requestedFormat());
        m_context->create();
        if (!m_context->makeCurrent(this))
            return;
        initializeRiver();
        startTimer(tickMilliseconds, Qt::CoarseTimer);
    } else if (!m_context->makeCurrent(this)) {
        return;
    }
    paintRiver();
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
