#pragma once

#include "app/screens/StripKind.h"
#include "app/screens/StripWindows.h"

#include <QList>

class QScreen;

// The saver's full-screen windows, one per screen, kept in step with the
// screens while the saver runs (StripWindows): they cover the screens, take
// the keys, and do not count the pointer moves that monitors changing cause.
class SaverWindows : public StripKind
{
public:
    // layerShell: the windows are overlay layer-shell surfaces.
    explicit SaverWindows(bool layerShell);

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);

private:
    RiverWindow *make(QScreen *screen, int index, int count) override;
    void show(RiverWindow *window) override;
    void screensChanging() override;
    void laidOut() override;
    void setCountingMoves(bool counting);

    bool m_layerShell;
    StripWindows m_strips;
};
