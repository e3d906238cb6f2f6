#include "app/QtMain.h"

#include <QCoreApplication>
#include <QCursor>

QtMain::QtMain(int screen, int screenCount, QWidget *parent)
    : QtRiver(screen, screenCount, parent)
    , moveCount(0)
{
    setCursor(QCursor(Qt::BlankCursor));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void QtMain::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    QCoreApplication::quit();
}

// A few stray moves (a desk knock, the pointer settling) must not end the saver.
void QtMain::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const qint32 seen = moveCount;
    moveCount = seen + 1;
    if (seen > 10)
        QCoreApplication::quit();
}

void QtMain::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    QCoreApplication::quit();
}
