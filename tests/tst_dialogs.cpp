/*
 * Compares the settings and About dialogs with tables of what they should hold: window flags,
 * widget tree, texts, links, fonts, icons and button roles. One pair of dialogs, built in
 * initTestCase() and not shown, serves the checks that only read properties. Table rows name a
 * widget by dialog and key, and widget() turns that pair into a pointer, so a change in a dialog's
 * wording may need a change there too. The last test opens a settings dialog of its own and clicks
 * through it. main() fixes the locale before Qt starts, because expected texts contain English day
 * and month names.
 */
#include "ui/DialogParts.h"
#include "ui/Links.h"
#include "ui/QtAbout.h"
#include "ui/QtSettings.h"
#include "view/surfaces/QtRiver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QThread>
#include <QtTest>

namespace {

// Searches all descendants and returns the first match, or null. For a link label text() is the
// markup, which starts with "<a href", so links have to be found with labelContaining() instead.
QLabel *labelStartingWith(QWidget *dialog, const QString &start)
{
    const auto labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().startsWith(start))
            return label;
    }
    return nullptr;
}

// Sees the raw markup of a rich-text label, so a link can be found by its address as well as by
// its visible words.
QLabel *labelContaining(QWidget *dialog, const QString &part)
{
    const auto labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().contains(part))
            return label;
    }
    return nullptr;
}

// The whole text has to match, including the three dots of "About...".
QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// QIcon has no comparison operator, so icons are rendered at one fixed size and compared pixel by
// pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

}

// Qt Test runs the private slots in the order declared, apart from initTestCase() and
// cleanupTestCase(), which run first and last, and takes the _data slots as tables rather than
// tests. The tests share both dialogs, so a test that changed one would affect those after it.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windows_data();
    void windows();
    void tree_data();
    void tree();
    void texts_data();
    void texts();
    void links_data();
    void links();
    void fonts_data();
    void fonts();
    void layouts();
    void textureChoices();
    void buttons();
    void separator();
    void baseName_data();
    void baseName();
    void aboutOpensAndClosesRepeatedly();

private:
    QWidget *dialog(const QString &name) const;
    QWidget *widget(const QString &dialogName, const QString &key) const;

    // Owns m_about as its Qt parent, so it is created first and is the only one deleted.
    QtSettings *m_settings = nullptr;
    // A child of m_settings. Searches that start at m_settings therefore reach the widgets of this
    // dialog too.
    QtAbout *m_about = nullptr;
};

void TestDialogs::initTestCase()
{
    m_settings = new QtSettings;
    m_about = new QtAbout(m_settings);
}

void TestDialogs::cleanupTestCase()
{
    // Deletes m_about as well, through the parent link; deleting that one separately afterwards
    // would free it twice.
    delete m_settings;
}

// Any name other than "settings" gives the About dialog.
QWidget *TestDialogs::dialog(const QString &name) const
{
    if (name == QLatin1String("settings"))
        return m_settings;
    return m_about;
}

// Finds a dialog's widgets the way a user would name them.
QWidget *TestDialogs::widget(const QString &dialogName, const QString &key) const
{
    QWidget *d = dialog(dialogName);
    if (key == QLatin1String("dialog"))
        return d;
    if (key == QLatin1String("group box"))
        return d->findChild<QGroupBox *>();
    if (key == QLatin1String("button box"))
        return d->findChild<QDialogButtonBox *>();
    // From the settings dialog this search also covers the About dialog, which has an OK button
    // too. The settings dialog's own button comes first because its children were added before
    // m_about became one; tree() confirms the choice by checking the button's parent.
    if (key == QLatin1String("OK"))
        return buttonWithText(d, QStringLiteral("OK"));
    if (key == QLatin1String("About..."))
        return buttonWithText(d, QStringLiteral("About..."));
    // The short prefix fits both "Built ..." and "Build date unknown", so the label is found
    // whichever wording it has.
    if (key == QLatin1String("build line"))
        return labelStartingWith(d, QStringLiteral("Buil"));
    if (key == QLatin1String("system line"))
        return labelStartingWith(d, QStringLiteral("Running on "));
    if (key == QLatin1String("preview"))
        return d->findChild<QtRiver *>();
    if (key == QLatin1String("texture label"))
        return labelStartingWith(d, QStringLiteral("Texture:"));
    if (key == QLatin1String("texture box"))
        return d->findChild<QComboBox *>();
    if (key == QLatin1String("tune link"))
        return labelContaining(d, QStringLiteral("Recommended tune"));
    if (key == QLatin1String("credit line"))
        return labelStartingWith(d, QStringLiteral("Written by"));
    // The address is part of the label's markup, so it identifies the link without relying on the
    // visible title.
    if (key == QLatin1String("thesis link"))
        return labelContaining(d, QLatin1String(Links::thesis));
    if (key == QLatin1String("shader link"))
        return labelContaining(d, QLatin1String(Links::riverShader));
    if (key == QLatin1String("separator")) {
        // QLabel derives from QFrame, so this list holds the labels too; the frame shape singles
        // out the line.
        const auto frames = d->findChildren<QFrame *>();
        for (QFrame *frame : frames) {
            if (frame->frameShape() == QFrame::HLine)
                return frame;
        }
        return nullptr;
    }
    if (key == QLatin1String("quotation"))
        return labelContaining(d, QStringLiteral("river is everywhere"));
    if (key == QLatin1String("attribution"))
        return labelStartingWith(d, QStringLiteral("(Edra"));
    // An unknown key ends here as well. tree(), texts() and fonts() check for null before they use
    // the widget.
    return nullptr;
}

void TestDialogs::windows_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QWidget *>("parent");

    // The casts are needed because Qt Test compares the type of each value with that of its
    // column: a QtSettings pointer is not accepted for a QWidget * column. m_settings is already
    // set here, as initTestCase() runs before the tables are filled.
    QTest::newRow("settings") << "settings" << "Settings" << static_cast<QWidget *>(nullptr);
    QTest::newRow("about") << "about" << "About" << static_cast<QWidget *>(m_settings);
}

void TestDialogs::windows()
{
    QFETCH(QString, dialogName);
    QFETCH(QString, title);
    QFETCH(QWidget *, parent);

    QWidget *d = dialog(dialogName);
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->parentWidget(), parent);
    QCOMPARE(d->windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    // The same flags as a number: Qt::Dialog is 0x3, the title hint 0x1000 and the system menu
    // hint 0x2000, together 0x3003. Both comparisons are exact, so an added hint, such as one for
    // a close button, fails.
    QCOMPARE(int(d->windowFlags()), 0x3003);

    // Fixed at the size the layout asks for.
    QCOMPARE(d->minimumSize(), d->size());
    QCOMPARE(d->maximumSize(), d->size());
    QCOMPARE(d->size(), d->sizeHint());
}

// Each row gives a widget, its expected parent and its place in that parent's grid. Alignment 0
// means that none was set, so the widget may fill its cell.
void TestDialogs::tree_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("parentKey");
    // Cell in the parent's grid; a row of -1 means the parent is no grid (the button box).
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
    QTest::addColumn<int>("alignment");

    // Builds the row name from dialog and key, as in "settings: preview". The plain C strings can
    // go into QString columns because Qt Test converts them when they are streamed in.
    auto row = [](const char *dialogName, const char *key, const char *parentKey,
                  int r, int c, int rs, int cs, int alignment) {
        QTest::addRow("%s: %s", dialogName, key)
            << dialogName << key << parentKey << r << c << rs << cs << alignment;
    };

    row("settings", "group box", "dialog", 0, 0, 1, 1, 0);
    // The first three rows of the group span two columns, because the texture label and its box
    // share the row below them.
    row("settings", "build line", "group box", 0, 0, 1, 2, 0);
    row("settings", "system line", "group box", 1, 0, 1, 2, 0);
    row("settings", "preview", "group box", 2, 0, 1, 2, 0);
    row("settings", "texture label", "group box", 3, 0, 1, 1, 0);
    row("settings", "texture box", "group box", 3, 1, 1, 1, 0);
    // Row 2 follows row 0 directly: row 1 of this grid stays empty, which layouts() checks.
    row("settings", "tune link", "dialog", 2, 0, 1, 1, int(Qt::AlignCenter));
    row("settings", "button box", "dialog", 3, 0, 1, 1, 0);
    row("settings", "OK", "button box", -1, 0, 0, 0, 0);
    row("settings", "About...", "button box", -1, 0, 0, 0, 0);

    row("about", "group box", "dialog", 0, 0, 1, 1, 0);
    row("about", "credit line", "group box", 0, 0, 1, 1, 0);
    row("about", "thesis link", "group box", 1, 0, 1, 1, 0);
    row("about", "shader link", "group box", 2, 0, 1, 1, 0);
    row("about", "separator", "group box", 3, 0, 1, 1, 0);
    row("about", "quotation", "group box", 4, 0, 1, 1, 0);
    row("about", "attribution", "group box", 5, 0, 1, 1, 0);
    row("about", "button box", "dialog", 1, 0, 1, 1, 0);
    row("about", "OK", "button box", -1, 0, 0, 0, 0);
}

// Looks up child and parent separately through widget(), so a widget that was found but sits in
// the wrong container fails on the parent check.
void TestDialogs::tree()
{
    QFETCH(QString, dialogName);
    QFETCH(QString, key);
    QFETCH(QString, parentKey);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    QFETCH(int, alignment);

    QWidget *child = widget(dialogName, key);
    QWidget *parent = widget(dialogName, parentKey);
    QVERIFY(child);
    QVERIFY(parent);
    QCOMPARE(child->parentWidget(), parent);
    // For the buttons the parent is all there is to check, since QDialogButtonBox arranges them
    // itself.
    if (row < 0)
        return;

    auto *grid = qobject_cast<QGridLayout *>(parent->layout());
    QVERIFY(grid);
    // indexOf() gives -1 for a widget that is a child of the parent but was not put in its grid;
    // the position must not be asked for with that index.
    const int index = grid->indexOf(child);
    QVERIFY(index >= 0);
    int r = -1, c = -1, rs = -1, cs = -1;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, columnSpan);
    QCOMPARE(int(grid->itemAt(index)->alignment()), alignment);
}

namespace {

// The day this file was compiled, read without the program's own parsing;
// the dialog was compiled in the same build.
QDate compiledOn()
{
    // simplified() reduces the doubled space before a one-digit day: "Oct  2 2020" becomes "Oct 2
    // 2020", which fits the single d of the format. The C locale makes MMM match English month
    // names.
    return QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
}

// The build line as the C locale writes it.
QString expectedBuildLine(const QDate &built, const QDate &today)
{
    // Monday comes first because QDate::dayOfWeek() counts from 1 for Monday.
    static const char *const weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Both lookups subtract 1, as Qt counts weekdays and months from 1. For 12 October 2020 the
    // weekday is 1 and the month 10, giving weekdays[0] and months[9]: "Monday, 12 October 2020".
    // The date has to be valid, since an invalid one has weekday 0 and would index before the
    // array.
    const QString date = QStringLiteral("%1, %2 %3 %4")
                             .arg(QLatin1String(weekdays[built.dayOfWeek() - 1]))
                             .arg(built.day())
                             .arg(QLatin1String(months[built.month() - 1]))
                             .arg(built.year());
    // Only 0 and 1 have wordings of their own; any other count, negative ones included, takes the
    // last form.
    const qint64 days = built.daysTo(today);
    if (days == 0)
        return QStringLiteral("Built today, ") + date;
    if (days == 1)
        return QStringLiteral("Built yesterday, ") + date;
    return QStringLiteral("Built on %1, %2 days ago").arg(date).arg(days);
}

} // namespace

void TestDialogs::texts_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    // The test executable stands in for Corvane.scr here.
    const QString title = QStringLiteral(" tst_dialogs ");
    QTest::newRow("settings: group box") << "settings" << "group box" << title;
    QTest::newRow("settings: build line") << "settings" << "build line"
        << expectedBuildLine(compiledOn(), QDate::currentDate());
    // Worked out at run time, because the system name and thread count differ between machines.
    QTest::newRow("settings: system line") << "settings" << "system line"
        << QStringLiteral("Running on %1 using %2 threads.")
               .arg(QSysInfo::prettyProductName()).arg(QThread::idealThreadCount());
    QTest::newRow("settings: texture label") << "settings" << "texture label" << "Texture:";
    QTest::newRow("settings: OK") << "settings" << "OK" << "OK";
    QTest::newRow("settings: About...") << "settings" << "About..." << "About...";

    QTest::newRow("about: group box") << "about" << "group box" << title;
    QTest::newRow("about: credit line") << "about" << "credit line" << "Written by Dr. Orin Vastel";
    QTest::newRow("about: quotation") << "about" << "quotation" << "\"The river is everywhere.\"";
    QTest::newRow("about: attribution") << "about" << "attribution" << "(Edra Mollin)";
}

void TestDialogs::texts()
{
    QFETCH(QString, dialogName);
    QFETCH(QString, key);
    QFETCH(QString, text);

    QWidget *w = widget(dialogName, key);
    QVERIFY(w);
    // The property read depends on the widget's class: text() for labels and buttons, title() for
    // a group box. A key for any other kind of widget ends in QFAIL, so a row can't pass without a
    // comparison. The branches need no braces because QCOMPARE expands to a single statement.
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *box = qobject_cast<QGroupBox *>(w))
        QCOMPARE(box->title(), text);
    else if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), text);
    else
        QFAIL("no text to compare");
}

void TestDialogs::links_data()
{
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("alignment");

    // This is QLabel's default alignment. The tune link is centred by its grid cell instead, as
    // its row in tree_data() shows, while the two About links centre the text inside the label.
    const int plain = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("tune") << "settings" << "tune link" << QString(Links::tune)
        << QStringLiteral("\u2669 \u266A Recommended tune \u266B \u266C") << plain;
    QTest::newRow("thesis") << "about" << "thesis link" << QString(Links::thesis)
        << QString(Links::thesisTitle) << int(Qt::AlignCenter);
    QTest::newRow("shader") << "about" << "shader link" << QString(Links::riverShader)
        << QStringLiteral("Based on river shader") << int(Qt::AlignCenter);
}

void TestDialogs::links()
{
    QFETCH(QString, dialogName);
    QFETCH(QString, key);
    QFETCH(QString, address);
    QFETCH(QString, content);
    QFETCH(int, alignment);

    QVERIFY(address.startsWith(QLatin1String("https://corvane.example/")));
    auto *label = qobject_cast<QLabel *>(widget(dialogName, key));
    QVERIFY(label);
    // Compares the whole markup, so a changed address, title or extra tag fails here.
    QCOMPARE(label->text(), QStringLiteral("<a href=\"%1\">%2</a>").arg(address, content));
    QCOMPARE(label->textFormat(), Qt::RichText);
    // 13 is Qt::TextBrowserInteraction: text selectable by mouse (1), links usable by mouse (4)
    // and by keyboard (8).
    QCOMPARE(int(label->textInteractionFlags()), 13);
    // With this set the label opens a clicked link itself and does not emit linkActivated().
    QVERIFY(label->openExternalLinks());
    QCOMPARE(int(label->alignment()), alignment);
}

void TestDialogs::fonts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");

    // Taken from the application's default font rather than written as a number, so the rows
    // follow the platform's setting.
    const int normal = QFont().weight();
    QTest::newRow("credit line") << "credit line" << int(QFont::Bold) << false;
    QTest::newRow("thesis link") << "thesis link" << normal << false;
    QTest::newRow("shader link") << "shader link" << normal << false;
    QTest::newRow("quotation") << "quotation" << normal << true;
    QTest::newRow("attribution") << "attribution" << normal << false;
}

void TestDialogs::fonts()
{
    QFETCH(QString, key);
    QFETCH(int, weight);
    QFETCH(bool, italic);

    QWidget *label = widget(QStringLiteral("about"), key);
    QVERIFY(label);
    QCOMPARE(label->font().weight(), weight);
    QCOMPARE(label->font().italic(), italic);
    // Family and size have to equal the dialog's own, so weight and slant are the only differences
    // a row can ask for.
    QCOMPARE(label->font().family(), m_about->font().family());
    QCOMPARE(label->font().pointSizeF(), m_about->font().pointSizeF());
}

void TestDialogs::layouts()
{
    // Nothing in the settings dialog's row 1, and no widget beyond the table.
    auto *grid = qobject_cast<QGridLayout *>(m_settings->layout());
    QVERIFY(grid);
    // The three items are the group box, the tune link and the button box, in rows 0, 2 and 3; the
    // empty row 1 still counts, which makes four rows.
    QCOMPARE(grid->count(), 3);
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->itemAtPosition(1, 0), nullptr);
    QGroupBox *group = m_settings->findChild<QGroupBox *>();
    QCOMPARE(group->layout()->count(), 5);
    QCOMPARE(group->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
    // Direct children only, because a full search would also count the labels in the group box and
    // those of the About dialog, a child of this one.
    QCOMPARE(m_settings->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(m_settings->findChildren<QtRiver *>().size(), 1);

    auto *aboutGrid = qobject_cast<QGridLayout *>(m_about->layout());
    QVERIFY(aboutGrid);
    QCOMPARE(aboutGrid->count(), 2);
    QCOMPARE(m_about->findChild<QGroupBox *>()->layout()->count(), 6);
    // One fewer than the six items in the group's layout: the separator is a plain QFrame, not a
    // label.
    QCOMPARE(m_about->findChildren<QLabel *>().size(), 5);
}

void TestDialogs::textureChoices()
{
    auto *box = qobject_cast<QComboBox *>(widget(QStringLiteral("settings"), QStringLiteral("texture box")));
    QVERIFY(box);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // The order matters as well as the names: tst_configuration.cpp expects the last item to be
    // saved as 5, which is the index of "Terrain" counted from 0.
    QCOMPARE(items, QStringList({"Grass", "Lichen", "Rock", "Snow", "Soil", "Terrain"}));
    QVERIFY(!box->isEditable());
}

void TestDialogs::buttons()
{
    const QImage ok = iconImage(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    const QImage help = iconImage(QApplication::style()->standardIcon(QStyle::SP_DialogHelpButton));
    QVERIFY(!ok.isNull());
    QVERIFY(!help.isNull());
    // The style must supply two different icons first; if they were empty or alike, the
    // comparisons below would pass for a button with the wrong one.
    QVERIFY(ok != help);

    auto *settingsBox = m_settings->findChild<QDialogButtonBox *>();
    QCOMPARE(settingsBox->orientation(), Qt::Horizontal);
    QCOMPARE(settingsBox->buttons().size(), 2);
    QPushButton *settingsOk = settingsBox->button(QDialogButtonBox::Ok);
    QVERIFY(settingsOk);
    QCOMPARE(settingsBox->buttonRole(settingsOk), QDialogButtonBox::AcceptRole);
    QCOMPARE(iconImage(settingsOk->icon()), ok);
    auto *about = static_cast<QPushButton *>(widget(QStringLiteral("settings"), QStringLiteral("About...")));
    // NoRole is the role of a "No" button, not the lack of a role, and the box emits rejected()
    // when such a button is clicked. The settings dialog has to stay open all the same, as
    // aboutOpensAndClosesRepeatedly() checks after each round.
    QCOMPARE(settingsBox->buttonRole(about), QDialogButtonBox::NoRole);
    QCOMPARE(iconImage(about->icon()), help);

    auto *aboutBox = m_about->findChild<QDialogButtonBox *>();
    QCOMPARE(aboutBox->orientation(), Qt::Horizontal);
    QCOMPARE(aboutBox->buttons().size(), 1);
    QPushButton *aboutOk = aboutBox->button(QDialogButtonBox::Ok);
    QVERIFY(aboutOk);
    QCOMPARE(iconImage(aboutOk->icon()), ok);
}

void TestDialogs::separator()
{
    auto *line = qobject_cast<QFrame *>(widget(QStringLiteral("about"), QStringLiteral("separator")));
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    // The shadow is checked apart from the shape, since QFrame stores them as separate properties.
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
}

void TestDialogs::baseName_data()
{
    QTest::addColumn<QString>("applicationName");
    QTest::addColumn<QString>("baseName");

    QTest::newRow("Linux: whole file name") << "Corvane.scr" << "Corvane";
    QTest::newRow("Windows: already the base name") << "Corvane" << "Corvane";
    QTest::newRow("renamed copy") << "River.scr" << "River";
    // Tells the first dot from the last: cutting at the last would leave "Corvane.old".
    QTest::newRow("dots: cut at the first, as Windows does") << "Corvane.old.scr" << "Corvane";
}

void TestDialogs::baseName()
{
    QFETCH(QString, applicationName);
    QFETCH(QString, baseName);
    QCOMPARE(applicationBaseName(applicationName), baseName);
}

void TestDialogs::aboutOpensAndClosesRepeatedly()
{
    // Uses its own dialog because the shared m_settings has m_about as a permanent child, which
    // would upset the counts of QtAbout children below.
    QtSettings settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // Records whether Qt ever takes the closing of an About dialog for the closing of the last
    // window; by default that would quit the application.
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    auto *aboutButton = static_cast<QPushButton *>(buttonWithText(&settings, QStringLiteral("About...")));
    QVERIFY(aboutButton);

    for (int round = 0; round < 3; ++round) {
        // Rounds 0 and 2 close the dialog with its OK button, round 1 with Escape.
        const bool useEscape = round % 2 == 1;
        // Turns null by itself once the dialog is destroyed, so it can be tested after the click
        // without touching freed memory.
        QPointer<QtAbout> opened;
        bool modal = false;
        int aboutsWhileOpen = 0;

        // The click below returns only once the modal dialog is closed, so close it from a timer.
        QTimer closer;
        // Runs inside the modal dialog's event loop while the click is still in progress. It
        // captures by reference, which works because the timer is destroyed before the variables
        // it writes to. What it sees is stored and compared after the click, so a mismatch can't
        // leave the dialog open.
        connect(&closer, &QTimer::timeout, this, [&]() {
            auto *about = qobject_cast<QtAbout *>(QApplication::activeModalWidget());
            if (!about || !about->isVisible())
                return;
            // Stopped before the dialog is closed, so that no further timeout acts on the same
            // one.
            closer.stop();
            opened = about;
            modal = about->isModal();
            aboutsWhileOpen = settings.findChildren<QtAbout *>().size();
            if (useEscape)
                QTest::keyClick(about, Qt::Key_Escape);
            else
                QTest::mouseClick(about->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
        });
        closer.start(20);
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        // Still needed when the click opened no dialog: the handler then never got as far as
        // stopping the timer.
        closer.stop();

        // Also fails when the timer never found an open About dialog, since modal then keeps its
        // initial false.
        QVERIFY2(modal, qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(aboutsWhileOpen, 1);
        QVERIFY(opened.isNull()); // deleted as soon as it closed
        // A dialog left behind by an earlier round would show up here, or make the count above
        // exceed 1 in the next round.
        QVERIFY(settings.findChildren<QtAbout *>().isEmpty());
        QVERIFY(settings.isVisible());
    }
    // Delivers events still queued from the last close, so that a late signal is counted too.
    QCoreApplication::processEvents();
    QCOMPARE(lastWindowClosed.count(), 0);
    QVERIFY(settings.isVisible());
}

int main(int argc, char **argv)
{
    // Weekday and month names as the C locale spells them, whatever the machine's.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    // Has to come after the environment is set, because Qt reads its system locale from there.
    QApplication application(argc, argv);
    TestDialogs test;
    // QTEST_MAIN would do this itself; a hand-written main() has to, so that Qt Test can find data
    // files relative to the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dialogs.moc"
