#pragma once

#include <QString>

class QLabel;
class QWidget;

// Pieces the settings and About dialogs share.

// The application name the way Windows reports it: the executable's base name.
// Elsewhere the toolkit keeps the whole file name, "Corvane.scr".
QString applicationBaseName(const QString &applicationName);

// " Corvane ": the title of both dialogs' group boxes.
QString groupBoxTitle();

// A label holding one link that opens in the user's web browser.
QLabel *newLinkLabel(const QString &address, const QString &text, QWidget *parent);
