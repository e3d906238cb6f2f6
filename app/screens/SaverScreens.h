#pragma once

#include <QList>

class QScreen;

// The screens in the order their strips are handed out: left to right, ties
// by top, then by the toolkit's order (which puts the primary screen first).
QList<QScreen *> saverScreens(const QList<QScreen *> &screens);
