// corvane-render run as a user runs it: real processes, real arguments, real
// PNG files, the pictures checked against what the camera must see.

#include "shader/SceneReference.h"
#include "support/pictures/PictureMeasures.h"
#include "view/timing/SceneClock.h"

#include <QtTest>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace ref = SceneReference;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runRenderer(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("corvane-render"),
                                                           {QStringLiteral(CORVANE_BINARY_DIR "/bin")});
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

struct Frame
{
    double time = 0.0;
    QSize size{320, 180};
    int texture = 0;
    int screen = 0;
    int screenCount = 1;
    QString scale; // empty: the default
    QString fragment; // empty: the built-in shader
};

// Pixels showing exactly the fogged sky that the camera sees in their
// direction: the sky's colour depends on the ray and on the vignette of the
// whole picture, so only a correctly placed sky pixel matches.
QVector<QVector<bool>> skyPixels(const QImage &image, const Frame &frame)
{
    QVector3D eye, target;
    ref::camera(frame.time, eye, target);
    const float aspect = float(frame.size.width()) / frame.size.height();
    QVector<QVector<bool>> sky(image.height(), QVector<bool>(image.width()));
    for (int row = 0; row < image.height(); ++row) {
        const float windowY = image.height() - 1 - row; // row 0 is the top of the screen
        for (int x = 0; x < image.width(); ++x) {
            const QVector2D uv((frame.screen + (x + 0.5f) / image.width()) / frame.screenCount,
                               (windowY + 0.5f) / image.height());
            const QVector3D dir = ref::cameraRay(uv, aspect, eye, target);
            const QVector3D expected = 255.0f * ref::outputColour(ref::skyPixelColour(dir), uv);
            const QRgb pixel = image.pixel(x, row);
            sky[row][x] = std::abs(qRed(pixel) - expected.x()) <= 3.0f && std::abs(qGreen(pixel) - expected.y()) <= 3.0f
                && std::abs(qBlue(pixel) - expected.z()) <= 3.0f;
        }
    }
    return sky;
}

double skyShare(const QVector<bool> &row)
{
    return double(row.count(true)) / row.size();
}

double meanDifference(const QImage &a, int columnA, const QImage &b, int columnB)
{
    double sum = 0.0;
    for (int row = 0; row < a.height(); ++row) {
        const QRgb p = a.pixel(columnA, row), q = b.pixel(columnB, row);
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
    return sum / (3.0 * a.height());
}

}

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void orientation_data();
    void orientation();
    void twoScreens();
    void changesWithTime();
    void changesWithTexture();
    void lateFramesSound_data();
    void lateFramesSound();
    void smoothAtLateTimes();
    void restartFadesThroughBlack();
    void drawnSmaller();
    void drawsWithGivenShader();
    void matchesGoldenFrame_data();
    void matchesGoldenFrame();
    void badArguments_data();
    void badArguments();
    void frameTiming();

private:
    QImage render(const Frame &frame);

    QTemporaryDir m_dir;
    int m_count = 0;
};

QImage TestRender::render(const Frame &frame)
{
    const QString path = m_dir.filePath(QStringLiteral("frame%1.png").arg(++m_count));
    QStringList arguments{"--time", QString::number(frame.time, 'g', 17), "--size",
                          QStringLiteral("%1x%2").arg(frame.size.width()).arg(frame.size.height()),
                          "--texture", QString::number(frame.texture), "--screen", QString::number(frame.screen),
                          "--count", QString::number(frame.screenCount), "--out", path};
    if (!frame.scale.isEmpty())
        arguments << "--scale" << frame.scale;
    if (!frame.fragment.isEmpty())
        arguments << "--fragment" << frame.fragment;
    const Run run = runRenderer(arguments);
    if (run.exitCode != 0)
        qWarning("corvane-render failed (%d): %s", run.exitCode, run.err.constData());
    return QImage(path);
}

void TestRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("corvane-render"), {QStringLiteral(CORVANE_BINARY_DIR "/bin")}).isEmpty());
}

void TestRender::orientation_data()
{
    QTest::addColumn<float>("time");
    QTest::addColumn<double>("topRowSky"); // least share of sky in the top row
    QTest::addColumn<int>("skyRows");      // rows from the top that may show sky
    QTest::newRow("t = 11.4: sky in a thin band at the top") << 11.4f << 0.5 << 18;
    QTest::newRow("t = 0: looking down at the river") << 0.0f << 0.0 << 0;
}

// The picture is not flipped: sky, where there is any, is at the top and
// where the camera puts it; hills and water fill the rest.
void TestRender::orientation()
{
    QFETCH(float, time);
    QFETCH(double, topRowSky);
    QFETCH(int, skyRows);
    Frame frame;
    frame.time = time;
    const QImage image = render(frame);
    QCOMPARE(image.size(), frame.size);

    const QVector<QVector<bool>> sky = skyPixels(image, frame);
    QVERIFY2(skyShare(sky.first()) >= topRowSky, qPrintable(QString::number(skyShare(sky.first()))));
    for (int row = skyRows; row < image.height(); ++row)
        QVERIFY2(sky[row].count(true) <= 1, qPrintable(QStringLiteral("sky in row %1").arg(row)));
}

// Two screens: two strips of one picture, stretched, meeting without a step,
// with the vignette of the whole picture.
void TestRender::twoScreens()
{
    Frame left;
    left.time = 11.4f;
    left.size = QSize(160, 90);
    left.screenCount = 2;
    Frame right = left;
    right.screen = 1;
    const QImage leftImage = render(left);
    const QImage rightImage = render(right);
    QCOMPARE(leftImage.size(), left.size);
    QCOMPARE(rightImage.size(), right.size);

    // The sky in each strip is the sky of its half of the picture.
    QVERIFY(skyShare(skyPixels(leftImage, left).first()) >= 0.5);
    QVERIFY(skyShare(skyPixels(rightImage, right).first()) >= 0.5);

    const int last = left.size.width() - 1;
    const double seam = meanDifference(leftImage, last, rightImage, 0);
    const double inside = (meanDifference(leftImage, last - 1, leftImage, last)
                           + meanDifference(rightImage, 0, rightImage, 1)) / 2.0;
    QVERIFY2(seam <= 2.0 * inside + 2.0, qPrintable(QStringLiteral("seam %1, inside %2").arg(seam).arg(inside)));

    // Darkest at the outer edges, lightest at the seam.
    auto brightness = [](const QImage &image, int x) {
        const QRgb p = image.pixel(x, 0);
        return qRed(p) + qGreen(p) + qBlue(p);
    };
    QVERIFY(brightness(leftImage, last) > brightness(leftImage, 0) + 60);
    QVERIFY(brightness(rightImage, 0) > brightness(rightImage, last) + 60);
}

void TestRender::changesWithTime()
{
    Frame frame;
    frame.size = QSize(160, 90);
    frame.time = 5.0f;
    const QImage first = render(frame);
    const QImage again = render(frame);
    frame.time = 5.1f;
    const QImage later = render(frame);
    QCOMPARE(first.size(), frame.size);
    QCOMPARE(again, first); // the time is the scene time given, not the clock
    QVERIFY(PictureMeasures::meanDifference(first, later) > 2.0);
}

void TestRender::changesWithTexture()
{
    QVector<QImage> images;
    QVector<QVector3D> means;
    for (int texture = 0; texture < 6; ++texture) {
        Frame frame;
        frame.size = QSize(160, 90);
        frame.time = 20.0f;
        frame.texture = texture;
        images.append(render(frame));
        QCOMPARE(images.last().size(), frame.size);
        means.append(PictureMeasures::meanColour(images.last()));
    }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            QVERIFY2(PictureMeasures::meanDifference(images[a], images[b]) > 1.0, qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));

    auto brightness = [](QVector3D c) { return c.x() + c.y() + c.z(); };
    QVERIFY(brightness(means[3]) > brightness(means[1]) + 10); // Snow, Lichen
    QVERIFY(brightness(means[1]) > brightness(means[5]) + 10); // Lichen, Terrain
    QVERIFY(means[0].y() - means[0].x() > means[2].y() - means[2].x() + 10); // Grass greener than Rock
}

void TestRender::lateFramesSound_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("6 hours") << 10800.0;
    QTest::newRow("12 hours") << 21600.0;
    QTest::newRow("1 day") << 43200.0;
    QTest::newRow("32 hours") << 57600.0;
    QTest::newRow("39 hours") << 70200.0;
    QTest::newRow("3 days") << 129600.0;
    QTest::newRow("1 week") << 302400.0;
    QTest::newRow("4 weeks") << 1209600.0;
    QTest::newRow("1 year") << 15768000.0;
}

// However long the saver has run, its picture is as sound as in the first
// hours: hardly any black, light and shade, fine detail. The limits lie just
// below what early frames of this size show (black at most 0.16, contrast at
// least 29, detail at least 2.1); streaked or smeared ground falls below them.
void TestRender::lateFramesSound()
{
    QFETCH(double, time);
    Frame frame;
    frame.size = QSize(160, 90);
    frame.time = time;
    const QImage image = render(frame);
    QCOMPARE(image.size(), frame.size);

    const double black = PictureMeasures::blackShare(image);
    const double contrast = PictureMeasures::contrast(image);
    const double detail = PictureMeasures::detail(image);
    const QString figures = QStringLiteral("black %1, contrast %2, detail %3").arg(black).arg(contrast).arg(detail);
    QVERIFY2(black <= 0.25, qPrintable(figures));
    QVERIFY2(contrast >= 25.0, qPrintable(figures));
    QVERIFY2(detail >= 2.0, qPrintable(figures));
}

// Frames one view tick (25 ms) apart change late in a long run as much as
// early on: no frozen picture, no jumps.
void TestRender::smoothAtLateTimes()
{
    const double tick = 0.0125;
    auto tickChange = [&](double time) {
        Frame frame;
        frame.size = QSize(160, 90);
        frame.time = time;
        const QImage first = render(frame);
        frame.time = time + tick;
        const QImage next = render(frame);
        return first.size() == frame.size && next.size() == frame.size
            ? PictureMeasures::meanDifference(first, next) : -1.0;
    };

    double earlyLeast = 1e9;
    double earlyMost = 0.0;
    for (double time : {11.4, 300.0, 3000.0}) {
        const double change = tickChange(time);
        QVERIFY(change >= 0.0);
        earlyLeast = std::min(earlyLeast, change);
        earlyMost = std::max(earlyMost, change);
    }
    for (double time : {43200.0, 302400.0, 15768000.0}) {
        const double change = tickChange(time);
        QVERIFY2(change >= 0.25 * earlyLeast && change <= 2.0 * earlyMost,
                 qPrintable(QStringLiteral("at %1: %2, early %3 to %4").arg(time).arg(change).arg(earlyLeast).arg(earlyMost)));
    }
}

// The flight restarts a year on: black at the moment of the restart, half
// brightness a quarter of a second later, and half a second later exactly
// the frame the saver showed half a second after it started.
void TestRender::restartFadesThroughBlack()
{
    const double restart = SceneClock::restartPeriod * 1879 / 2000.0;
    Frame frame;
    frame.size = QSize(160, 90);

    frame.time = restart;
    const QImage black = render(frame);
    QCOMPARE(black.size(), frame.size);
    for (int y = 0; y < black.height(); ++y)
        for (int x = 0; x < black.width(); ++x)
            QVERIFY2((black.pixel(x, y) & 0xffffff) == 0, qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));

    frame.time = restart + 0.125;
    const QImage halfway = render(frame);
    frame.time = 0.125;
    const QImage early = render(frame);
    QCOMPARE(halfway.size(), frame.size);
    QCOMPARE(early.size(), frame.size);
    QVERIFY(PictureMeasures::contrast(early) > 25.0);
    for (int y = 0; y < early.height(); ++y)
        for (int x = 0; x < early.width(); ++x) {
            const QRgb seen = halfway.pixel(x, y);
            const QRgb full = early.pixel(x, y);
            QVERIFY2(std::abs(2 * qRed(seen) - qRed(full)) <= 2 && std::abs(2 * qGreen(seen) - qGreen(full)) <= 2
                         && std::abs(2 * qBlue(seen) - qBlue(full)) <= 2,
                     qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }

    frame.time = restart + 0.25;
    const QImage after = render(frame);
    frame.time = 0.25;
    QCOMPARE(after, render(frame));
}

// --scale draws the scene smaller and spreads it over the picture asked for:
// softer, but framed as the full picture; --scale 1 is the default picture.
void TestRender::drawnSmaller()
{
    Frame frame;
    frame.time = 11.4f;
    const QImage full = render(frame);
    frame.scale = QStringLiteral("1");
    QCOMPARE(render(frame), full);

    for (const QString scale : {QStringLiteral("0.5"), QStringLiteral("0.25")}) {
        frame.scale = scale;
        const QImage image = render(frame);
        QCOMPARE(image.size(), frame.size);
        QVERIFY2(PictureMeasures::meanDifference(full, image) > 0.5, qPrintable(scale));
        // The sky is in the thin band at the top where the camera puts it.
        const QVector<QVector<bool>> sky = skyPixels(image, frame);
        QVERIFY2(skyShare(sky.first()) >= 0.5, qPrintable(scale));
        for (int row = 18; row < image.height(); ++row)
            QVERIFY2(sky[row].count(true) <= 1, qPrintable(QStringLiteral("%1: sky in row %2").arg(scale).arg(row)));
    }
}

// --fragment draws with another shader, here a still ramp under the
// vignette: red 0.3 + 0.7 uv.x, green 0.9, blue 1 - 0.7 uv.x.
void TestRender::drawsWithGivenShader()
{
    Frame frame;
    frame.time = 11.4;
    frame.size = QSize(64, 36);
    frame.fragment = QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/picture/fragment.glsl");
    const QImage image = render(frame);
    QCOMPARE(image.size(), frame.size);
    const QVector2D uv(32.5f / 64, (36 - 1 - 18 + 0.5f) / 36); // pixel (32, 18), row 0 at the top
    const QVector3D expected = 255.0f * ref::vignette(uv) * QVector3D(0.3f + 0.7f * uv.x(), 0.9f, 1.0f - 0.7f * uv.x());
    const QRgb middle = image.pixel(32, 18);
    QVERIFY2(std::abs(qRed(middle) - expected.x()) <= 1.0f && std::abs(qGreen(middle) - expected.y()) <= 1.0f
                 && std::abs(qBlue(middle) - expected.z()) <= 1.0f,
             qPrintable(QStringLiteral("%1, %2, %3").arg(qRed(middle)).arg(qGreen(middle)).arg(qBlue(middle))));
}

void TestRender::matchesGoldenFrame_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("texture");
    const QDir dir(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/golden"));
    const QRegularExpression name(QStringLiteral("^t(\\d+(?:\\.\\d+)?)_texture(\\d)\\.png$"));
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        QTest::newRow("no golden frames") << dir.path() << 0.0 << 0;
    for (const QString &file : files) {
        const QRegularExpressionMatch match = name.match(file);
        QTest::newRow(qPrintable(file)) << dir.filePath(file) << (match.hasMatch() ? match.captured(1).toDouble() : -1.0)
                                        << match.captured(2).toInt();
    }
}

// The frames of the scene stay those it drew when the golden frames were
// made (tests/fixtures/golden/render.sh): a faster shader, the same picture.
// A failure leaves the new frame and a picture of the differences here.
void TestRender::matchesGoldenFrame()
{
    QFETCH(QString, golden);
    QFETCH(double, time);
    QFETCH(int, texture);
    const QImage reference(golden);
    QVERIFY2(!reference.isNull() && time >= 0.0, qPrintable(golden + QStringLiteral(": not a golden frame")));

    Frame frame;
    frame.time = time;
    frame.texture = texture;
    frame.size = reference.size();
    const QImage image = render(frame);
    QCOMPARE(image.size(), reference.size());

    const PictureMeasures::Deviation deviation = PictureMeasures::deviation(image, reference, 2);
    const QString figures = QStringLiteral("%1 % of the pixels within 2/255, largest difference %2/255")
                                .arg(100.0 * deviation.shareWithin, 0, 'f', 2).arg(deviation.largest);
    qInfo("%s", qPrintable(figures));
    if (deviation.shareWithin < 0.995 || deviation.largest > 8) {
        const QString base = QFileInfo(golden).completeBaseName();
        image.save(base + QStringLiteral("-new.png"));
        PictureMeasures::differencePicture(image, reference, 8).save(base + QStringLiteral("-difference.png"));
        QFAIL(qPrintable(figures + QStringLiteral("; new frame and differences in ") + QDir::currentPath()));
    }
}

void TestRender::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QStringList good{"--time", "1", "--size", "32x18"};
    QTest::newRow("size 0x10") << QStringList{"--time", "1", "--size", "0x10"};
    QTest::newRow("size without height") << QStringList{"--time", "1", "--size", "10x"};
    QTest::newRow("size not a size") << QStringList{"--time", "1", "--size", "big"};
    QTest::newRow("size too large") << QStringList{"--time", "1", "--size", "99999x10"};
    QTest::newRow("size negative") << QStringList{"--time", "1", "--size", "-5x10"};
    QTest::newRow("no size") << QStringList{"--time", "1"};
    QTest::newRow("time not a number") << QStringList{"--time", "soon", "--size", "32x18"};
    QTest::newRow("time negative") << QStringList{"--time", "-1", "--size", "32x18"};
    QTest::newRow("time infinite") << QStringList{"--time", "inf", "--size", "32x18"};
    QTest::newRow("time nan") << QStringList{"--time", "nan", "--size", "32x18"};
    QTest::newRow("time beyond any clock") << QStringList{"--time", "1e306", "--size", "32x18"};
    QTest::newRow("no time") << QStringList{"--size", "32x18"};
    QTest::newRow("texture 6") << good + QStringList{"--texture", "6"};
    QTest::newRow("texture -1") << good + QStringList{"--texture", "-1"};
    QTest::newRow("texture name") << good + QStringList{"--texture", "Snow"};
    QTest::newRow("screen 2 of 2") << good + QStringList{"--screen", "2", "--count", "2"};
    QTest::newRow("screen -1") << good + QStringList{"--screen", "-1", "--count", "2"};
    QTest::newRow("screen 1 of default 1") << good + QStringList{"--screen", "1"};
    QTest::newRow("count 0") << good + QStringList{"--screen", "0", "--count", "0"};
    QTest::newRow("frames 0") << good + QStringList{"--frames", "0"};
    QTest::newRow("scale 0") << good + QStringList{"--scale", "0"};
    QTest::newRow("scale below the smallest pin") << good + QStringList{"--scale", "0.01"};
    QTest::newRow("scale above 1") << good + QStringList{"--scale", "1.5"};
    QTest::newRow("scale not a number") << good + QStringList{"--scale", "half"};
    QTest::newRow("unknown option") << good + QStringList{"--quality", "high"};
    QTest::newRow("stray argument") << good + QStringList{"extra"};
    QTest::newRow("out in a missing folder") << good + QStringList{"--out", "missing/folder/out.png"};
    QTest::newRow("out is a folder") << good + QStringList{"--out", "."};
    QTest::newRow("fragment shader missing") << good + QStringList{"--fragment", "missing/fragment.glsl"};
    QTest::newRow("no out") << good;
}

// A clear message, a failing exit status, and no file.
void TestRender::badArguments()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList withOut = arguments;
    if (!arguments.contains("--out") && QByteArray(QTest::currentDataTag()) != "no out")
        withOut << "--out" << dir.filePath(QStringLiteral("out.png"));
    for (QString &argument : withOut)
        if (argument.startsWith(QLatin1String("missing/")) || argument == QLatin1String("."))
            argument = dir.filePath(argument);

    const Run run = runRenderer(withOut);
    QVERIFY2(run.exitCode > 0, qPrintable(QString::number(run.exitCode)));
    QVERIFY2(run.err.contains("corvane-render:"), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestRender::frameTiming()
{
    const Run run = runRenderer({"--time", "2", "--size", "64x36", "--frames", "3"});
    QCOMPARE(run.exitCode, 0);
    const QRegularExpression line(QStringLiteral(
        "^64x36: (\\d+\\.\\d) ms per frame, (\\d+\\.\\d+) megapixels per second, \\d+\\.\\d us host set-up per frame "
        "\\(median of 3 frames\\); (\\d+\\.\\d) ms CPU per frame\n$"));
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(run.out));
    QVERIFY2(match.hasMatch(), run.out.constData());
    const double ms = match.captured(1).toDouble();
    const double megapixels = match.captured(2).toDouble();
    QVERIFY(ms > 0.0);
    QVERIFY(match.captured(3).toDouble() > 0.0); // the driver's work is counted
    // Both figures describe the same frames (ms is printed to 0.1).
    QVERIFY(std::abs(megapixels - 64 * 36 / 1e6 / (ms / 1000.0)) <= megapixels * (0.06 / ms + 0.01) + 0.001);
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
