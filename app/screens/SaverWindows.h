#pragma once

#include "app/screens/StripKind.h"
#include "app/screens/StripWindows.h"
#include "core/Platform.h"

#include <QList>

class QScreen;
class Visibility;

// The saver's full-screen windows, one per screen, kept in step with the
// screens while the saver runs (StripWindows): they cover the screens, take
// the keys, and do not count the pointer moves that monitors changing cause.
// Which of them draw, Visibility decides; one that sleeps still takes the
// keys, buttons and moves that end the saver.
class SaverWindows : public StripKind
{
public:
    // visibility: outlives this object. Where the platform has the layer
    // shell, the windows are overlay layer-shell surfaces.
    SaverWindows(Visibility &visibility, const Platform &platform);

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);

private:
    RiverWindow *make(QScreen *screen, int index, int count) override;
    void show(RiverWindow *window) override;
    void screensChanging() override;
    void laidOut() override;
    bool drawn(RiverWindow *window) const override;
    void setCountingMoves(bool counting);

    Visibility &m_visibility;
    Platform m_platform;
    StripWindows m_strips;
};
