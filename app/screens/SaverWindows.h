#pragma once

#include "app/screens/StripWindows.h"

#include <QList>

class QScreen;

// The saver's full-screen windows, one per screen, kept in step with the
// screens while the saver runs (StripWindows): they cover the screens, take
// the keys, and do not count the pointer moves that monitors changing cause.
class SaverWindows
{
public:
    SaverWindows();

    // Lays the windows out on the given screens and shows them.
    void layOut(const QList<QScreen *> &screens);

private:
    void setCountingMoves(bool counting);
    void laidOut();

    StripWindows m_strips;
};
