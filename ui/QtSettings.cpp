/*
 * Builds the settings dialog in its constructor and stores the texture choice in its destructor.
 * The driver probe decides first whether a live preview or a label with the reason fills the
 * middle of the window. The combo box then starts at the current texture, and each change goes to
 * m_texture and, where there is one, to the preview. There is no cancel: however the dialog is
 * closed, the last choice is the one saved.
 */
#include "ui/QtSettings.h"

#include "ui/BuildDate.h"
#include "ui/DialogParts.h"
#include "ui/Links.h"
#include "ui/QtAbout.h"
#include "view/DriverProbe.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/Textures.h"
#include "view/surfaces/QtRiver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QThread>

namespace {

// In the preview's place and at its size, so the dialog keeps its shape.
QLabel *newNoPreviewLabel(const QString &why, QWidget *parent)
{
    auto *label = new QLabel(QtSettings::tr("No preview: %1").arg(why), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    // Three by two logical inches, as QtRiver::sizeHint() asks for: 288 by 192 at 96 dpi.
    label->setMinimumSize(label->logicalDpiX() * 3, label->logicalDpiY() * 2);
    return label;
}

} // namespace

QtSettings::QtSettings(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_riverPreview(nullptr)
{
    setWindowTitle(tr("Settings"));

    auto *groupBox = new QGroupBox(groupBoxTitle(), this);

    const QDate built = buildDate();
    const QDate today = QDate::currentDate();
    auto *buildLabel = new QLabel(buildLine(built, today), groupBox);

    // arg() applies to the last piece only, so a percent sign in the system's name is left alone.
    auto *systemLabel = new QLabel(tr("Running on ") + QSysInfo::prettyProductName()
                                       + tr(" using %1 threads.").arg(QThread::idealThreadCount()),
                                   groupBox);

    // The preview draws into a buffer of its own, composed into the dialog.
    const QString noPreview = DriverProbe::shortfall(true);
    QWidget *preview = nullptr;
    if (noPreview.isEmpty()) {
        // Strip 0 of 1 is the whole picture. The dialog is the parent only until the group box's
        // layout takes the preview in and makes it the group box's child.
        m_riverPreview = new QtRiver(0, 1, this);
        preview = m_riverPreview;
    } else {
        preview = newNoPreviewLabel(noPreview, groupBox);
    }

    auto *textureLabel = new QLabel(QStringLiteral("Texture:"), groupBox);

    auto *textureBox = new QComboBox(groupBox);
    textureBox->addItems(Textures::nameList());
    // The texture index doubles as the combo box row, so nameList() has to keep the order of the
    // indices. Without a preview to ask, the stored choice is read directly.
    m_texture = m_riverPreview ? m_riverPreview->texture() : SettingsFile::readTexture();
    textureBox->setCurrentIndex(m_texture);
    // Connected only now, so preselecting the stored choice does not reload the texture.
    connect(textureBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        m_texture = index;
        if (m_riverPreview)
            m_riverPreview->setTexture(index);
    });

    auto *groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(buildLabel, 0, 0, 1, 2);
    groupLayout->addWidget(systemLabel, 1, 0, 1, 2);
    groupLayout->addWidget(preview, 2, 0, 1, 2);
    groupLayout->addWidget(textureLabel, 3, 0, 1, 1);
    groupLayout->addWidget(textureBox, 3, 1, 1, 1);

    // Each arg() fills the lowest place still open, so the notes appear in call order. QChar makes
    // them characters: a plain 0x2669 would be printed as the number 9833.
    const QString tuneText = QStringLiteral("%1 %2 Recommended tune %3 %4")
                                 .arg(QChar(0x2669))
                                 .arg(QChar(0x266A))
                                 .arg(QChar(0x266B))
                                 .arg(QChar(0x266C));
    QLabel *tuneLink = newLinkLabel(QLatin1String(Links::tune), tuneText, this);

    auto *buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton *okButton = buttonBox->addButton(QDialogButtonBox::Ok);
    okButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(okButton, &QPushButton::clicked, this, &QDialog::close);

    auto *aboutButton = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogHelpButton),
                                        tr("About..."), buttonBox);
    // exec() runs its own event loop and returns once the About dialog is closed, so deleting it
    // on the next line is in time and closed dialogs do not pile up as children.
    connect(aboutButton, &QPushButton::clicked, this, [this]() {
        auto *about = new QtAbout(this);
        about->exec();
        delete about;
    });
    // NoRole is the role of a "No" button, not the lack of a role: a click also makes the box emit
    // rejected(). Connecting that signal to close() would make About close the settings.
    buttonBox->addButton(aboutButton, QDialogButtonBox::NoRole);

    auto *layout = new QGridLayout(this);
    layout->addWidget(groupBox);
    // Row 2 leaves row 1 empty; the button box, added without a position, follows in row 3.
    layout->addWidget(tuneLink, 2, 0, Qt::AlignCenter);
    layout->addWidget(buttonBox);

    adjustSize();
    setFixedSize(size());
}

QtSettings::~QtSettings()
{
    // Before the base class destroys the preview along with the other children.
    if (m_riverPreview)
        m_riverPreview->saveSettings();
    else
        SettingsFile::saveTexture(m_texture);
}

QDate QtSettings::buildDate() const
{
    // The date is when this source file was last compiled, so rebuilding other files alone does
    // not move it.
    return parseBuildDate(QStringLiteral(__DATE__));
}

QString QtSettings::buildLine(const QDate &built, const QDate &today)
{
    // A null date has no day count worth showing.
    if (!built.isValid())
        return tr("Build date unknown");

    const QString date = QLocale::system().toString(built, QStringLiteral("dddd, d MMMM yyyy"));
    // Julian day numbers count straight across month and year ends: the last day of a month seen
    // on the first of the next gives 1.
    const qint64 days = today.toJulianDay() - built.toJulianDay();
    if (days == 0)
        return tr("Built today, %1").arg(date);
    if (days == 1)
        return tr("Built yesterday, %1").arg(date);
    return tr("Built on %1, %2 days ago").arg(date).arg(days);
}
