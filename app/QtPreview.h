#pragma once

#include "view/surfaces/RiverWindow.h"

// The preview: draws the whole scene inside a window that another program owns,
// and ends the program once that window is gone.
class QtPreview : public RiverWindow
{
    Q_OBJECT

public:
    explicit QtPreview(const QString &hostText, QWindow *parent = nullptr);

protected:
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    WId hostWindow;
};
