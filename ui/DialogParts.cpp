/*
 * One-step builders that keep titles and links alike wherever they are used.
 */
#include "ui/DialogParts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

QString applicationBaseName(const QString &applicationName)
{
    // baseName() cuts at the first dot: "Corvane.scr" gives "Corvane".
    return QFileInfo(applicationName).baseName();
}

QString groupBoxTitle()
{
    return QLatin1Char(' ') + applicationBaseName(QCoreApplication::applicationName()) + QLatin1Char(' ');
}

QLabel *newLinkLabel(const QString &address, const QString &text, QWidget *parent)
{
    // One arg() call fills both places, so a %1 or %2 inside the address is not taken for a place.
    auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(address, text), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    return label;
}
