/*
 * Fits the shared river drawing into a widget: Qt's GL callbacks are passed on to QvRiver, which
 * asks back for size, framebuffer and context through the overrides at the end. A timer started
 * with the context requests the frames.
 */
#include "view/QtRiver.h"

#include "view/RiverFormat.h"

QtRiver::QtRiver(int screen, int screenCount, QWidget *parent)
    : QOpenGLWidget(parent)
    , QvRiver(screen, screenCount)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The format has to be set before the widget is first shown, when its context is made.
    setFormat(riverFormat(format(), riverSamples()));

    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { riverFrameShown(); });
}

QtRiver::~QtRiver()
{
    // Qt does not make the context current for a destructor, and releasing GL objects needs it.
    makeCurrent();
    releaseRiver();
    doneCurrent();
}

void QtRiver::timerEvent(QTimerEvent *event)
{
    QOpenGLWidget::timerEvent(event);
    update();
}

QSize QtRiver::minimumSizeHint() const
{
    // At 96 dpi this is 144 by 96, and sizeHint() doubles it to 288 by 192.
    return QSize(logicalDpiX() * 3 / 2, logicalDpiY());
}

QSize QtRiver::sizeHint() const
{
    return minimumSizeHint() * 2.0;
}

void QtRiver::initializeGL()
{
    initializeRiver();
    startTimer(tickMilliseconds, Qt::CoarseTimer);
}

void QtRiver::resizeGL(int, int)
{
    resizeRiver();
}

void QtRiver::paintGL()
{
    paintRiver();
}

bool QtRiver::makeRiverCurrent()
{
    // False until the context exists, so callers can tell that it is too early for GL calls.
    if (!isValid())
        return false;
    makeCurrent();
    return true;
}

void QtRiver::doneRiverCurrent()
{
    doneCurrent();
}

QSize QtRiver::riverSize() const
{
    return size();
}

qreal QtRiver::riverPixelRatio() const
{
    return devicePixelRatioF();
}

GLuint QtRiver::riverFramebuffer() const
{
    // The widget draws into a framebuffer object of its own, so binding 0 would miss it.
    return defaultFramebufferObject();
}

QPaintDevice &QtRiver::riverPaintDevice()
{
    return *this;
}
