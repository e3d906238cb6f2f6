#pragma once

#include "view/QtRiver.h"

// A full-screen saver window: one per screen, each showing its strip of the picture.
class QtMain : public QtRiver
{
    Q_OBJECT

public:
    QtMain(int screen, int screenCount, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qint32 moveCount;
};
