/*
 * Drives the settings dialog with simulated keys and real ini files, and follows one texture index
 * from the file to the combo box, on to the preview's picture and back to the file. init() clears
 * both places where the file may lie, so each test starts from what it writes itself. Tests that
 * compare pictures or send keys go through showStill() first, which waits for the preview and
 * freezes its scene. Its checks end only the helper, so callers must ask whether the test has
 * already failed. Saving is tied to the dialog's destruction, which is why tests control its
 * lifetime through a pointer.
 */
#include "support/Files.h"
#include "ui/QtSettings.h"
#include "view/surfaces/QtRiver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Share of pixels whose colour differs by more than a little in any channel.
double changedShare(const QImage &a, const QImage &b)
{
    // Images of different size, or null ones, count as wholly changed. This also keeps the loops
    // inside both images and the division below away from zero.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    // Both images go to one 32-bit format, so that a scan line can be read as an array of QRgb.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // A channel may differ by up to 8 of 255 unnoticed: 100 against 108 is the same, 100
            // against 109 is a change.
            if (qAbs(qRed(p[column]) - qRed(q[column])) > 8 || qAbs(qGreen(p[column]) - qGreen(q[column])) > 8
                || qAbs(qBlue(p[column]) - qBlue(q[column])) > 8)
                ++changed;
        }
    }
    return double(changed) / (x.width() * x.height());
}

}

class TestSettingsTexture : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row too, so rows cannot see files left by earlier ones.
    void init();

    void startsAtStoredIndex_data();
    void startsAtStoredIndex();
    void choosingShowsAtOnce();
    void choosingCurrentItemDoesNothing();
    void savedOnlyWhenDestroyed_data();
    void savedOnlyWhenDestroyed();

private:
    // Shows the dialog and waits for its preview to draw, with a still scene.
    static void showStill(QtSettings *settings);
    static QComboBox *textureBox(QtSettings *settings);
    static QtRiver *preview(QtSettings *settings);
    // Returns the 2D texture left bound by the view's last drawing, so a frame must have been
    // drawn before the call. 0 means none is bound.
    static GLint boundTexture(QtRiver *view);

    QString m_userIni;
    QString m_besideIni;
};

void TestSettingsTexture::init()
{
    // Where a user finds the file: beside the program, or in the per-user
    // folder (main points XDG_CONFIG_HOME at a folder of the test's own).
    m_userIni = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvane/Corvane.ini");
    m_besideIni = QCoreApplication::applicationDirPath() + QStringLiteral("/Corvane.ini");
    QVERIFY(m_userIni.startsWith(QLatin1Char('/')));
    // The results are ignored because a missing file is the usual case.
    QFile::remove(m_userIni);
    QFile::remove(m_besideIni);
}

QComboBox *TestSettingsTexture::textureBox(QtSettings *settings)
{
    return settings->findChild<QComboBox *>();
}

QtRiver *TestSettingsTexture::preview(QtSettings *settings)
{
    return settings->findChild<QtRiver *>();
}

void TestSettingsTexture::showStill(QtSettings *settings)
{
    settings->show();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QtRiver *view = preview(settings);
    // The preview becomes valid only once its GL context is set up, which may take a slow renderer
    // many seconds.
    QTRY_VERIFY_WITH_TIMEOUT(view->isValid(), 20000);
    // Still: the picture then changes with the texture alone, not with the
    // time or with the scale a slow renderer would draw it at.
    view->river().setFixedTime(3.0f);
    view->river().pinRenderScale(1.0);
}

GLint TestSettingsTexture::boundTexture(QtRiver *view)
{
    GLint name = 0;
    // The query needs the view's own context to be current; it is released again afterwards.
    view->makeCurrent();
    view->context()->functions()->glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    view->doneCurrent();
    return name;
}

void TestSettingsTexture::startsAtStoredIndex_data()
{
    QTest::addColumn<bool>("besideExecutable");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<int>("textureIndex");

    // A null QByteArray means that no file is written at all; the test asks isNull(), not
    // isEmpty().
    QTest::newRow("no file") << false << QByteArray() << 0 << 0;
    QTest::newRow("4") << false << QByteArray("[General]\nTexture=4\n") << 4 << 4;
    QTest::newRow("5, beside the executable") << true << QByteArray("[General]\nTexture=5\n") << 5 << 5;
    QTest::newRow("0 with other keys") << false << QByteArray("[General]\nTexture=0\nExtra=1\n") << 0 << 0;
    QTest::newRow("abc") << false << QByteArray("[General]\nTexture=abc\n") << 0 << 0;
    // An index outside the list leaves the box without a current item, but the view still holds
    // the stored number. Text that is no number, as in the row above, gives 0 in both.
    QTest::newRow("7: no current item") << false << QByteArray("[General]\nTexture=7\n") << -1 << 7;
    QTest::newRow("-1: no current item") << false << QByteArray("[General]\nTexture=-1\n") << -1 << -1;
}

void TestSettingsTexture::startsAtStoredIndex()
{
    QFETCH(bool, besideExecutable);
    QFETCH(QByteArray, content);
    QFETCH(int, comboIndex);
    QFETCH(int, textureIndex);

    if (!content.isNull())
        QVERIFY(Files::writeSettings(besideExecutable ? m_besideIni : m_userIni, content));

    QtSettings settings;
    QComboBox *box = textureBox(&settings);
    QCOMPARE(box->currentIndex(), comboIndex);
    QCOMPARE(box->currentText().isEmpty(), comboIndex < 0);
    QCOMPARE(preview(&settings)->texture(), textureIndex);
}

void TestSettingsTexture::choosingShowsAtOnce()
{
    QVERIFY(Files::writeSettings(m_userIni, "[General]\nTexture=0\n"));
    QScopedPointer<QtSettings> settings(new QtSettings);
    showStill(settings.data());
    if (QTest::currentTestFailed())
        return;
    QtRiver *view = preview(settings.data());
    QComboBox *box = textureBox(settings.data());

    const QImage grass = view->grabFramebuffer();
    QVERIFY(!grass.isNull());
    // Two grabs in a row must be identical, or the later comparisons would measure motion instead
    // of texture.
    QCOMPARE(changedShare(grass, view->grabFramebuffer()), 0.0); // a still scene

    // Typing a name picks the item, as in any drop-down list.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("snow"));
    QCOMPARE(box->currentIndex(), 3);
    QCOMPARE(view->texture(), 3);
    const QImage snow = view->grabFramebuffer();
    const double snowChange = changedShare(grass, snow);
    QVERIFY2(snowChange > 0.1, qPrintable(QStringLiteral("only %1 of the picture changed").arg(snowChange)));

    // Back to the first texture: the first picture again.
    QTest::keyClick(box, Qt::Key_Home);
    QCOMPARE(view->texture(), 0);
    QVERIFY(changedShare(grass, view->grabFramebuffer()) < 0.005);
}

void TestSettingsTexture::choosingCurrentItemDoesNothing()
{
    QVERIFY(Files::writeSettings(m_userIni, "[General]\nTexture=2\n"));
    QScopedPointer<QtSettings> settings(new QtSettings);
    showStill(settings.data());
    if (QTest::currentTestFailed())
        return;
    QtRiver *view = preview(settings.data());
    QComboBox *box = textureBox(settings.data());
    // Counts index changes; in Qt 5 the signal is overloaded, so the int version has to be named.
    QSignalSpy changes(box, QOverload<int>::of(&QComboBox::currentIndexChanged));

    // The popup opens at the current item, so 0 steps chooses that item again and 1 step the next.
    // Keys are sent only once the list is visible.
    auto chooseInList = [box](int steps) {
        box->showPopup();
        QTRY_VERIFY(box->view()->isVisible());
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
    };

    // Draws a frame first, so that the texture name read next belongs to the stored index.
    view->grabFramebuffer();
    const GLint before = boundTexture(view);
    QVERIFY(before != 0);

    // The rebuilt texture would be a new texture object, created while the old one still exists.
    chooseInList(0);
    view->grabFramebuffer();
    QCOMPARE(boundTexture(view), before);
    QCOMPARE(view->texture(), 2);
    QCOMPARE(changes.count(), 0);

    chooseInList(1);
    view->grabFramebuffer();
    QCOMPARE(box->currentIndex(), 3);
    QCOMPARE(view->texture(), 3);
    // The counterpart of the check above: a real change does give another name, so an equal name
    // means something.
    QVERIFY(boundTexture(view) != before);
}

void TestSettingsTexture::savedOnlyWhenDestroyed_data()
{
    QTest::addColumn<QString>("fileAtFirst"); // "beside", "user" or none
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<int>("saved");

    QTest::newRow("one choice") << "beside" << QList<int>{2} << 2;
    QTest::newRow("two choices, the last kept") << "beside" << QList<int>{3, 4} << 4;
    QTest::newRow("changed back") << "beside" << QList<int>{5, 1} << 1;
    // Nothing is chosen here, so the expected 1 is the value already in the file.
    QTest::newRow("no choice") << "beside" << QList<int>() << 1;
    QTest::newRow("no file at first: beside the executable") << QString() << QList<int>{3} << 3;
    QTest::newRow("a per-user file: saved there") << "user" << QList<int>{4} << 4;
}

void TestSettingsTexture::savedOnlyWhenDestroyed()
{
    QFETCH(QString, fileAtFirst);
    QFETCH(QList<int>, choices);
    QFETCH(int, saved);

    // The extra key and the second section are there to show that saving changes only the texture
    // key.
    const QByteArray original = "[General]\nTexture=1\nExtra=kept\n\n[Other]\nkeep=yes\n";
    const bool perUser = fileAtFirst == QLatin1String("user");
    const QString written = perUser ? m_userIni : m_besideIni;
    const QString untouched = perUser ? m_besideIni : m_userIni;
    if (!fileAtFirst.isEmpty())
        QVERIFY(Files::writeSettings(written, original));

    auto *settings = new QtSettings;
    showStill(settings);
    if (QTest::currentTestFailed()) {
        delete settings;
        return;
    }
    QComboBox *box = textureBox(settings);
    box->setFocus();
    // Home returns to index 0 before the steps, so a choice does not depend on the one before. For
    // 3, 4 the box goes to 0, down to 3, back to 0 and down to 4.
    for (int choice : qAsConst(choices)) {
        QTest::keyClick(box, Qt::Key_Home);
        for (int step = 0; step < choice; ++step)
            QTest::keyClick(box, Qt::Key_Down);
    }
    QCOMPARE(preview(settings)->texture(), saved);

    settings->close();
    QVERIFY(!settings->isVisible());
    // Lets work queued by closing run, so that a save set off by it would show in the next check.
    QCoreApplication::processEvents();
    QCOMPARE(Files::read(written), fileAtFirst.isEmpty() ? QByteArray() : original);

    // The destructor writes the file; the checks from here on read its result.
    delete settings;
    QVERIFY(!QFile::exists(untouched));
    // The file as text: the key under [General], the other keys and sections kept.
    const QByteArray text = Files::read(written);
    QVERIFY2(text.startsWith("[General]\n"), text.constData());
    QVERIFY2(text.contains("\nTexture=" + QByteArray::number(saved) + "\n"), text.constData());
    if (!fileAtFirst.isEmpty()) {
        QVERIFY2(text.contains("\nExtra=kept\n"), text.constData());
        QVERIFY2(text.contains("[Other]\nkeep=yes\n"), text.constData());
    }
}

// Written out instead of QTEST_MAIN because the variable must be set before the application object
// exists. The temporary folder is declared first, so it is removed last.
int main(int argc, char **argv)
{
    // A private per-user folder, so the real user's settings are never touched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    TestSettingsTexture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingstexture.moc"
