#include "support/pictures/PictureMeasures.h"
#include "support/hosts/XServer.h"
#include "view/surfaces/QtRiver.h"
#include "view/surfaces/RiverWindow.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <cstdio>

// The windows that the picture fills (the saver's, the preview, the hack's)
// draw straight into their window; the settings dialog's preview is a widget.
// Both show the same pixels, whatever the render scale or the fade of a
// restart; on a screen with a scale factor each fills its device pixels as an
// unscaled view of that size does; and samples a pixel change nothing. The
// window is read back as the X server holds it, the widget from its framebuffer.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samePixelsAsWidget_data();
    void samePixelsAsWidget();
    void scaledScreen_data();
    void scaledScreen();
    void noSamplesSamePicture_data();
    void noSamplesSamePicture();
    void frameRateFigure();

private:
    // Runs this executable as a child that shows one surface and saves what it drew.
    QImage grab(const QString &surface, const QSize &size, double time, double renderScale, bool figure,
                const QString &scaleFactor = QStringLiteral("1"), const QString &samples = QString());

    XServer m_server;
    QTemporaryDir m_folder;
    int m_grabs = 0;
    int m_samples = -1; // of the surface grabbed last
};

namespace {

const QSize viewSize(160, 90);
const double sceneTime = 11.4;
// A fifth of a second before the first restart: fading out, about 0.6 bright.
const double fadingTime = (double(qint64(1) << 24) - 200.0) * 0.0005;

int grabChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const bool window = arguments.at(2) == QLatin1String("window");
    const QSize size(arguments.at(3).toInt(), arguments.at(4).toInt());
    QScopedPointer<QtRiver> widget;
    QScopedPointer<RiverWindow> riverWindow;
    River *river = nullptr;
    if (window) {
        riverWindow.reset(new RiverWindow(0, 1));
        riverWindow->setGeometry(QRect(QPoint(0, 0), size));
        river = &riverWindow->river();
    } else {
        widget.reset(new QtRiver(0, 1));
        widget->resize(size);
        river = &widget->river();
    }
    river->setFixedTime(arguments.at(5).toDouble());
    river->pinRenderScale(arguments.at(6).toDouble());
    river->setShowFrameRate(arguments.at(7) == QLatin1String("1"));

    QImage picture;
    if (window) {
        riverWindow->show();
        if (!QTest::qWaitForWindowExposed(riverWindow.data()))
            return 1;
        // Past the first frames, which the server may still be taking in.
        if (!QTest::qWaitFor([&] { return river->framesPresented() >= 3; }, 20000))
            return 1;
        picture = riverWindow->screen()->grabWindow(riverWindow->winId()).toImage();
        // What the surface was made with, for the parent to check.
        std::printf("samples %d\n", riverWindow->format().samples());
    } else {
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.data()))
            return 1;
        picture = widget->grabFramebuffer();
        // The widget draws into a framebuffer of its own: its samples are that buffer's.
        widget->makeCurrent();
        GLint samples = -1;
        widget->context()->functions()->glGetIntegerv(GL_SAMPLES, &samples);
        widget->doneCurrent();
        std::printf("samples %d\n", samples);
    }
    return picture.save(arguments.at(8)) ? 0 : 1;
}

// Largest difference of any channel at any pixel; -1 for pictures of different sizes.
int worstDifference(const QImage &a, const QImage &b)
{
    return a.size() == b.size() ? PictureMeasures::deviation(a, b, 0).largest : -1;
}

}

void TestWindow::initTestCase()
{
    // A server of our own: no window of a test beside us may cover the one read back.
    QVERIFY(m_server.startXvfb({QStringLiteral("640x480x24")}));
    QVERIFY(m_folder.isValid());
}

QImage TestWindow::grab(const QString &surface, const QSize &size, double time, double renderScale, bool figure,
                        const QString &scaleFactor, const QString &samples)
{
    const QString out = m_folder.filePath(QStringLiteral("%1-%2.png").arg(surface).arg(++m_grabs));
    QProcess child;
    QProcessEnvironment environment = m_server.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
    environment.remove(QStringLiteral("CORVANE_SAMPLES"));
    if (!samples.isEmpty())
        environment.insert(QStringLiteral("CORVANE_SAMPLES"), samples);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--grab"), surface, QString::number(size.width()), QString::number(size.height()),
                 QString::number(time, 'f', 4), QString::number(renderScale), figure ? "1" : "0", out});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QImage();
    const QByteArray said = child.readAllStandardOutput();
    const int at = said.indexOf("samples ");
    m_samples = at < 0 ? -1 : said.mid(at + 8).trimmed().toInt();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

void TestWindow::samePixelsAsWidget_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("renderScale");
    QTest::addColumn<QString>("scaleFactor");
    QTest::addColumn<QString>("samples"); // CORVANE_SAMPLES; empty: the renderer's choice, none here

    const QString one = QStringLiteral("1");
    QTest::newRow("scale 1") << sceneTime << 1.0 << one << QString();
    QTest::newRow("drawn at half scale") << sceneTime << 0.5 << one << QString();
    QTest::newRow("drawn at 1/64") << sceneTime << 1.0 / 64 << one << QString();
    QTest::newRow("fading through a restart") << fadingTime << 1.0 << one << QString();
}

void TestWindow::samePixelsAsWidget()
{
    QFETCH(double, time);
    QFETCH(double, renderScale);
    QFETCH(QString, scaleFactor);
    QFETCH(QString, samples);

    const QImage widget = grab(QStringLiteral("widget"), viewSize, time, renderScale, false, scaleFactor, samples);
    QVERIFY(!widget.isNull());
    QCOMPARE(widget.size(), viewSize * scaleFactor.toDouble());
    const QImage window = grab(QStringLiteral("window"), viewSize, time, renderScale, false, scaleFactor, samples);
    QVERIFY(!window.isNull());
    QCOMPARE(window.size(), widget.size());
    QCOMPARE(worstDifference(window, widget), 0);
    // The window's own surface has the samples asked for.
    QCOMPARE(m_samples, samples.isEmpty() ? 0 : samples.toInt());
}

void TestWindow::scaledScreen_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("scaleFactor");
    QTest::addColumn<QSize>("size"); // device-independent
    QTest::addColumn<double>("renderScale");

    QTest::newRow("widget, 150 %") << "widget" << "1.5" << QSize(100, 60) << 1.0;
    QTest::newRow("widget, 200 %") << "widget" << "2" << QSize(80, 45) << 1.0;
    QTest::newRow("window, 200 %") << "window" << "2" << QSize(80, 45) << 1.0;
    QTest::newRow("window, 150 %, half scale") << "window" << "1.5" << QSize(100, 60) << 0.5;
    QTest::newRow("widget, 200 %, quarter scale") << "widget" << "2" << QSize(80, 45) << 0.25;
}

// With the toolkit's scaling on, a surface has more device pixels than its
// size says; the picture fills them as an unscaled widget of that many
// pixels shows it: the shader is told the device size, and the quad,
// the projection and the smaller frame follow it.
void TestWindow::scaledScreen()
{
    QFETCH(QString, surface);
    QFETCH(QString, scaleFactor);
    QFETCH(QSize, size);
    QFETCH(double, renderScale);

    const QSize pixels = size * scaleFactor.toDouble();
    const QImage scaled = grab(surface, size, sceneTime, renderScale, false, scaleFactor);
    QVERIFY(!scaled.isNull());
    QCOMPARE(scaled.size(), pixels);
    const QImage reference = grab(QStringLiteral("widget"), pixels, sceneTime, renderScale, false);
    QCOMPARE(reference.size(), pixels);
    QVERIFY(PictureMeasures::contrast(reference) > 25.0); // a picture, not an empty frame
    const PictureMeasures::Deviation deviation = PictureMeasures::deviation(scaled, reference, 0);
    QVERIFY2(deviation.shareWithin == 1.0,
             qPrintable(QStringLiteral("%1 of the pixels alike, largest difference %2")
                            .arg(deviation.shareWithin).arg(deviation.largest)));
}

void TestWindow::noSamplesSamePicture_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<double>("time");

    QTest::newRow("widget, hills and sky") << "widget" << sceneTime;
    QTest::newRow("widget, fading through a restart") << "widget" << fadingTime;
    QTest::newRow("window, hills and sky") << "window" << sceneTime;
    QTest::newRow("window, fading through a restart") << "window" << fadingTime;
}

// The scene is one quad over the whole surface: 4 samples a pixel change no
// pixel of it, so a software renderer may draw without them. Edge smoothing
// left on without samples would blend the quad's diagonal.
void TestWindow::noSamplesSamePicture()
{
    QFETCH(QString, surface);
    QFETCH(double, time);

    const QImage withSamples = grab(surface, viewSize, time, 1.0, false, QStringLiteral("1"), QStringLiteral("4"));
    QVERIFY(!withSamples.isNull());
    QCOMPARE(m_samples, 4);
    const QImage without = grab(surface, viewSize, time, 1.0, false, QStringLiteral("1"), QStringLiteral("0"));
    QVERIFY(!without.isNull());
    QCOMPARE(m_samples, 0);
    QCOMPARE(without.size(), viewSize);
    QVERIFY(PictureMeasures::contrast(without) > 10.0); // a picture, not an empty frame
    QCOMPARE(worstDifference(withSamples, without), 0);
}

// The figure sits in the bottom left corner of the window, on a screen at
// 200 % too, and nothing else of the picture changes.
void TestWindow::frameRateFigure()
{
    const QString scaleFactor = QStringLiteral("2");
    const QImage plain = grab(QStringLiteral("widget"), viewSize, sceneTime, 1.0 / 8, false, scaleFactor);
    const QImage figure = grab(QStringLiteral("window"), viewSize, sceneTime, 1.0 / 8, true, scaleFactor);
    QVERIFY(!plain.isNull() && !figure.isNull());
    const QSize pixels = plain.size();
    const QRect corner(0, pixels.height() / 2, pixels.width() / 2, pixels.height() / 2);
    // The corner painted over alike in both, the rest compared.
    QImage figureOutside = figure;
    QImage plainOutside = plain;
    for (QImage *picture : {&figureOutside, &plainOutside})
        QPainter(picture).fillRect(corner, Qt::black);
    QCOMPARE(worstDifference(figureOutside, plainOutside), 0);
    QVERIFY(worstDifference(figure.copy(corner), plain.copy(corner)) > 64);
}

int main(int argc, char **argv)
{
    if (argc == 9 && qstrcmp(argv[1], "--grab") == 0)
        return grabChild(argc, argv);
    QCoreApplication application(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
