/*
 * Draws one scene twice, under a scale factor and unscaled at the same device size, and compares
 * the pixels. Qt takes the scale factor from the environment when the application starts, so each
 * picture needs a process of its own. The test calls grab, which starts this executable again with
 * --grab; main hands that run to grabChild, and the picture returns as a PNG file.
 */
#include "view/surfaces/QtRiver.h"

#include <QtTest>

// With the toolkit's high-DPI scaling on, the view's framebuffer is larger
// than its logical size; the picture must still fill it exactly as an
// unscaled view of the same device size shows it.
class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void fillsTheFramebuffer_data();
    void fillsTheFramebuffer();
};

namespace {

// Runs this executable as a child that shows a view and saves what it drew.
QImage grab(const QString &scale, const QSize &logicalSize, const QString &folder)
{
    // Scale and size are in the name so that the two pictures of a row don't overwrite each other:
    // 1.5-100x60.png and 1-150x90.png.
    const QString out = QStringLiteral("%1/%2-%3x%4.png").arg(folder, scale).arg(logicalSize.width()).arg(logicalSize.height());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--grab"), QString::number(logicalSize.width()),
                 QString::number(logicalSize.height()), out});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

int grabChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QtRiver view(0, 1);
    // Both children must draw the same moment, or the moving picture itself would count as a
    // difference.
    view.river().setFixedTime(11.4f);
    view.river().pinRenderScale(1.0); // every device pixel drawn, however slow the renderer
    view.resize(arguments.at(2).toInt(), arguments.at(3).toInt());
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    return view.grabFramebuffer().save(arguments.at(4)) ? 0 : 1;
}

}

void TestHighDpi::fillsTheFramebuffer_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QSize>("logicalSize");
    // The scaled sizes come out whole, here 150 x 90.
    QTest::newRow("150 %") << QStringLiteral("1.5") << QSize(100, 60);
    QTest::newRow("200 %") << QStringLiteral("2") << QSize(80, 45);
}

void TestHighDpi::fillsTheFramebuffer()
{
    QFETCH(QString, scale);
    QFETCH(QSize, logicalSize);
    QTemporaryDir folder;

    const QImage scaled = grab(scale, logicalSize, folder.path());
    QVERIFY(!scaled.isNull());
    const QSize deviceSize = logicalSize * scale.toDouble();
    QCOMPARE(scaled.size(), deviceSize);

    const QImage reference = grab(QStringLiteral("1"), deviceSize, folder.path());
    QCOMPARE(reference.size(), deviceSize);

    int worst = 0;
    qint64 total = 0;
    for (int y = 0; y < deviceSize.height(); ++y) {
        for (int x = 0; x < deviceSize.width(); ++x) {
            const QRgb a = scaled.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int difference = qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            worst = qMax(worst, difference);
            total += difference;
        }
    }
    const double mean = double(total) / (deviceSize.width() * deviceSize.height());
    // The two limits catch different errors. In 150 x 90 pixels a 10 x 10 patch that is off by 60
    // gives a mean of only 0.44, but a worst of 60.
    QVERIFY2(mean < 0.5 && worst <= 8,
             qPrintable(QStringLiteral("mean difference %1, worst %2").arg(mean).arg(worst)));
}

int main(int argc, char **argv)
{
    // Decided before an application object exists, because grabChild makes its own and a process
    // may have only one.
    if (argc == 5 && qstrcmp(argv[1], "--grab") == 0)
        return grabChild(argc, argv);
    QCoreApplication application(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
