/*
 * Connects the widget's GL callbacks to a River, with a newly built FrameTarget for each. The
 * timer starts once the context exists, and its ticks only request a repaint; frameSwapped then
 * tells the river that its frame was presented.
 */
#include "view/surfaces/QtRiver.h"

#include "view/timing/FrameTick.h"

QtRiver::QtRiver(int screen, int screenCount, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_river(screen, screenCount)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFormat(m_river.surfaceFormat(format()));
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { m_river.framePresented(); });
}

QtRiver::~QtRiver()
{
    // The river's GL objects need this context current to be freed, and the base destructor
    // destroys it.
    makeCurrent();
    m_river.release();
    doneCurrent();
}

void QtRiver::setTexture(int index)
{
    m_river.setTexture(index);
}

int QtRiver::texture() const
{
    return m_river.texture();
}

void QtRiver::saveSettings()
{
    m_river.saveSettings();
}

void QtRiver::timerEvent(QTimerEvent *event)
{
    QOpenGLWidget::timerEvent(event);
    update();
}

QSize QtRiver::minimumSizeHint() const
{
    // In logical inches, 1.5 by 1: at 96 dpi 144 by 96, which sizeHint doubles to 288 by 192.
    return QSize(logicalDpiX() * 3 / 2, logicalDpiY());
}

QSize QtRiver::sizeHint() const
{
    return minimumSizeHint() * 2.0;
}

void QtRiver::initializeGL()
{
    m_river.initialize(target());
    startTimer(FrameTick::milliseconds, Qt::CoarseTimer);
}

void QtRiver::resizeGL(int, int)
{
    m_river.resize(target());
}

void QtRiver::paintGL()
{
    m_river.draw(target());
}

// The toolkit binds the widget's own framebuffer before each frame; the
// widget itself takes the figure over the picture.
FrameTarget QtRiver::target()
{
    return {size(), devicePixelRatioF(), defaultFramebufferObject(), this};
}
