#pragma once

#include "view/surfaces/RiverWindow.h"

#include <QPoint>

// A full-screen saver window: one per screen, each showing its strip of the picture.
class QtMain : public RiverWindow
{
    Q_OBJECT

public:
    QtMain(int screen, int screenCount, QWindow *parent = nullptr);

    // While monitors change, the pointer moves without the user: the system
    // pushes it onto a monitor that remains. Such moves are not counted.
    void setCountingMoves(bool counting);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qint32 moveCount;
    QPoint m_lastMove; // global; a move that leaves the pointer where it was is none
    bool m_moved;
    bool m_countingMoves;
};
