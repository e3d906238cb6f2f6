#include "app/screens/QtMain.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

QtMain::QtMain(int screen, int screenCount, QWindow *parent)
    : RiverWindow(screen, screenCount, parent)
    , moveCount(0)
    , m_moved(false)
    , m_countingMoves(true)
{
    // A window takes keys when active and sees every move, button held or not.
    setCursor(QCursor(Qt::BlankCursor));
    // Where the compositor does not cover the output with it, neither it nor
    // the toolkit may draw a title bar over the picture.
    setFlags(flags() | Qt::FramelessWindowHint);
}

void QtMain::mousePressEvent(QMouseEvent *event)
{
    RiverWindow::mousePressEvent(event);
    QCoreApplication::quit();
}

void QtMain::setCountingMoves(bool counting)
{
    m_countingMoves = counting;
    if (counting) {
        m_lastMove = QCursor::pos();
        m_moved = true;
    }
}

// A few stray moves (a desk knock, the pointer settling) must not end the saver,
// nor the moves reported when a window moves or appears under a still pointer.
void QtMain::mouseMoveEvent(QMouseEvent *event)
{
    RiverWindow::mouseMoveEvent(event);
    const QPoint at = event->globalPos();
    const bool still = m_moved && at == m_lastMove;
    m_moved = true;
    m_lastMove = at;
    if (still || !m_countingMoves)
        return;
    const qint32 seen = moveCount;
    moveCount = seen + 1;
    if (seen > 10)
        QCoreApplication::quit();
}

void QtMain::keyPressEvent(QKeyEvent *event)
{
    RiverWindow::keyPressEvent(event);
    QCoreApplication::quit();
}
