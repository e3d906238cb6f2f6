/*
 * Builds a fixed-size credits dialog entirely in its constructor. The texts and links stack in one
 * column of a titled group box, with the button row under it. Qt's parent-child ownership frees
 * the widgets, so no pointers to them are kept. Closing only hides the window: whoever created it
 * has to delete it.
 */
#include "ui/QtAbout.h"

#include "ui/DialogParts.h"
#include "ui/Links.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

QtAbout::QtAbout(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setWindowTitle(tr("About"));

    auto *groupBox = new QGroupBox(groupBoxTitle(), this);

    auto *credit = new QLabel(QStringLiteral("Written by Dr. Orin Vastel"), groupBox);
    credit->setAlignment(Qt::AlignCenter);
    // font() gives a copy to change, so the label stays as it was until setFont() hands the copy
    // back.
    QFont creditFont = credit->font();
    creditFont.setWeight(QFont::Bold);
    credit->setFont(creditFont);

    QLabel *thesisLink = newLinkLabel(QLatin1String(Links::thesis), QLatin1String(Links::thesisTitle), groupBox);
    thesisLink->setAlignment(Qt::AlignCenter);

    QLabel *shaderLink = newLinkLabel(QLatin1String(Links::riverShader), QStringLiteral("Based on river shader"),
                                      groupBox);
    shaderLink->setAlignment(Qt::AlignCenter);

    auto *separator = new QFrame(groupBox);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto *quotation = new QLabel(tr("\"The river is everywhere.\""), groupBox);
    quotation->setAlignment(Qt::AlignCenter);
    QFont quotationFont = quotation->font();
    quotationFont.setStyle(QFont::StyleItalic);
    quotation->setFont(quotationFont);

    auto *attribution = new QLabel(QStringLiteral("(Edra Mollin)"), groupBox);
    attribution->setAlignment(Qt::AlignCenter);

    // Without a row or column, addWidget() takes the next free cell. The grid is one column wide,
    // so the order of these calls is the order from top to bottom.
    auto *groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(credit);
    groupLayout->addWidget(thesisLink);
    groupLayout->addWidget(shaderLink);
    groupLayout->addWidget(separator);
    groupLayout->addWidget(quotation);
    groupLayout->addWidget(attribution);

    auto *buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton *okButton = buttonBox->addButton(QDialogButtonBox::Ok);
    okButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(okButton, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QGridLayout(this);
    layout->addWidget(groupBox);
    layout->addWidget(buttonBox);

    // adjustSize() has to come first: it takes the size the layouts ask for, which setFixedSize()
    // then freezes.
    adjustSize();
    setFixedSize(size());
}

QtAbout::~QtAbout() = default;
