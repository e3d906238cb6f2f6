#include "view/surfaces/RiverWindow.h"

#include "view/timing/FrameTick.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QSurfaceFormat>
#include <QTimerEvent>

RiverWindow::RiverWindow(int screen, int screenCount, QWindow *parent)
    : QWindow(parent)
    , m_river(screen, screenCount)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(m_river.surfaceFormat(requestedFormat()));
}

void RiverWindow::swapWithoutWaiting()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
}

// The GL objects and the context go while the native window still exists.
RiverWindow::~RiverWindow()
{
    if (handle() && makeCurrent()) {
        m_paintDevice.reset();
        m_river.release();
        m_context->doneCurrent();
    }
}

bool RiverWindow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && !m_asleep)
        drawAndPresent();
    return QWindow::event(event);
}

// The first frame as soon as the window can be seen, and a fresh one
// whenever it is uncovered.
void RiverWindow::exposeEvent(QExposeEvent *)
{
    if (!m_asleep)
        drawAndPresent();
}

void RiverWindow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tick.timerId())
        return QWindow::timerEvent(event);
    requestUpdate();
}

void RiverWindow::setGrouped(bool grouped)
{
    m_grouped = grouped;
    if (grouped)
        m_tick.stop();
}

void RiverWindow::setAsleep(bool asleep)
{
    if (asleep == m_asleep)
        return;
    m_asleep = asleep;
    if (asleep) {
        m_tick.stop();
        return;
    }
    if (m_context && !m_grouped)
        m_tick.start(FrameTick::milliseconds, Qt::CoarseTimer, this);
    requestUpdate();
}

void RiverWindow::drawAndPresent()
{
    if (draw())
        present();
}

bool RiverWindow::createContext()
{
    QScopedPointer<QOpenGLContext> context(new QOpenGLContext);
    context->setFormat(requestedFormat());
    if (!context->create() || !context->makeCurrent(this))
        return false;
    m_context.swap(context);
    m_paintDevice.reset(new QOpenGLPaintDevice);
    m_river.initialize(target());
    if (!m_grouped && !m_asleep)
        m_tick.start(FrameTick::milliseconds, Qt::CoarseTimer, this);
    return true;
}

bool RiverWindow::makeCurrent()
{
    return m_context && m_context->makeCurrent(this);
}

bool RiverWindow::nativeWindowExists() const
{
    return !m_nativeWindowCheck || m_nativeWindowCheck();
}

bool RiverWindow::draw()
{
    if (!isExposed() || !nativeWindowExists())
        return false;
    if (m_context ? !makeCurrent() : !createContext())
        return false;
    m_river.draw(target());
    // The group presents its frames one right after another only if the
    // renderer has finished each before.
    if (m_grouped)
        m_context->functions()->glFinish();
    return true;
}

void RiverWindow::present()
{
    if (!nativeWindowExists() || !makeCurrent())
        return;
    m_context->swapBuffers(this);
    m_river.framePresented();
}

// The paint device draws into whatever framebuffer is bound: the window's own.
FrameTarget RiverWindow::target()
{
    const FrameTarget frame{size(), devicePixelRatio(), m_context->defaultFramebufferObject(), m_paintDevice.data()};
    m_paintDevice->setSize(frame.pixels());
    m_paintDevice->setDevicePixelRatio(frame.pixelRatio);
    return frame;
}
