#include "support/Files.h"
#include "support/pictures/PictureMeasures.h"
#include "support/WarningCapture.h"
#include "view/surfaces/QtRiver.h"
#include "view/passes/QvGeometryRectangle.h"
#include "view/timing/SceneClock.h"

#include <QtTest>
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QSettings>

#include <algorithm>
#include <cstdio>

enum class Shader { Uniforms, Texture };
Q_DECLARE_METATYPE(Shader)

// Both fixture shaders are compiled in as ":/fragment.glsl"; only the one the
// next view should build may be registered. (The resource functions must be
// called from outside any namespace.)
static void cleanupFragmentShaders()
{
    Q_CLEANUP_RESOURCE(view_uniforms);
    Q_CLEANUP_RESOURCE(view_texture);
}

static bool useFragmentShader(Shader shader)
{
    cleanupFragmentShaders();
    QString source;
    if (shader == Shader::Uniforms) {
        Q_INIT_RESOURCE(view_uniforms);
        source = QStringLiteral("uniforms.frag");
    } else {
        Q_INIT_RESOURCE(view_texture);
        source = QStringLiteral("texture.frag");
    }
    QFile registered(QStringLiteral(":/fragment.glsl"));
    QFile expected(QStringLiteral(CORVANE_SOURCE_DIR "/tests/fixtures/view/") + source);
    return registered.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly)
        && registered.readAll() == expected.readAll();
}

namespace {

// Pixels the view never wrote keep this colour, which no band of the
// uniforms shader can produce.
const QRgb background = qRgb(255, 0, 255);

// Draws one frame of the view over the background colour and reads it back.
QImage renderFrame(QtRiver &view)
{
    view.makeCurrent(); // binds the view's framebuffer
    QOpenGLFunctions *gl = view.context()->functions();
    gl->glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    view.doneCurrent();
    return view.grabFramebuffer();
}

quint32 decode(QRgb colour)
{
    return quint32(qRed(colour)) << 16 | quint32(qGreen(colour)) << 8 | quint32(qBlue(colour));
}

// What the uniforms shader shows: five bands of 32 columns, the last one
// running to the right edge.
struct Inputs
{
    quint32 width = 0;
    quint32 height = 0;
    quint32 screen = 0;
    quint32 screenCount = 0;
    quint32 time = 0; // scene time in units of 1/65536
    int wrongPixels = 0; // pixels unlike the rest of their band, or never written
    QPoint firstWrong{-1, -1};
};

int bandOf(int x)
{
    return std::min(x / 32, 4);
}

Inputs readInputs(const QImage &frame)
{
    QRgb bandColour[5];
    for (int band = 0; band < 5; ++band)
        bandColour[band] = frame.pixel(std::min(band * 32, frame.width() - 1), 0);

    Inputs inputs;
    inputs.width = decode(bandColour[0]);
    inputs.height = decode(bandColour[1]);
    inputs.screen = decode(bandColour[2]);
    inputs.screenCount = decode(bandColour[3]);
    inputs.time = decode(bandColour[4]);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb pixel = frame.pixel(x, y) | 0xff000000;
            if (pixel == background || pixel != (bandColour[bandOf(x)] | 0xff000000)) {
                if (inputs.wrongPixels++ == 0)
                    inputs.firstWrong = QPoint(x, y);
            }
        }
    }
    return inputs;
}

// Scene time shown by the uniforms shader, back in milliseconds at 0.0005 per ms.
double timeInMilliseconds(quint32 time)
{
    return time / 65536.0 / 0.0005;
}

// Pixels that differ from the texture image by more than filtering rounding.
// The shader shows texel ((x + 400) mod 512, (y + 450) mod 512) at window
// position (x, y), counted from the bottom; the image's top row is texel row 0.
int pixelsUnlikeTexture(const QImage &frame, const QImage &image)
{
    int wrong = 0;
    for (int row = 0; row < frame.height(); ++row) {
        const int y = frame.height() - 1 - row;
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb seen = frame.pixel(x, row);
            const QRgb texel = image.isNull() ? qRgb(0, 0, 0)
                                              : image.pixel((x + 400) % 512, (y + 450) % 512);
            if (qAbs(qRed(seen) - qRed(texel)) > 2 || qAbs(qGreen(seen) - qGreen(texel)) > 2
                || qAbs(qBlue(seen) - qBlue(texel)) > 2)
                ++wrong;
        }
    }
    return wrong;
}

QString besidePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Corvane.ini");
}

QString userPath()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvane/Corvane.ini");
}

void removeSettings()
{
    for (const QString &path : {besidePath(), userPath()}) {
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

QStringList settingsEntries(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    QStringList entries;
    for (const QString &key : settings.allKeys())
        entries << key + QLatin1Char('=') + settings.value(key).toString();
    entries.sort();
    return entries;
}

// A context of its own, for calls made outside the view.
struct OffscreenContext
{
    QOffscreenSurface surface;
    QOpenGLContext context;

    bool makeCurrent()
    {
        if (!context.isValid()) {
            surface.create();
            if (!context.create())
                return false;
        }
        return context.makeCurrent(&surface);
    }
};

// Reports what a view shows in this process, for runs under other display settings.
int probe(int width, int height)
{
    if (!useFragmentShader(Shader::Uniforms))
        return 2;
    QtRiver view(0, 1);
    view.resize(width, height);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 3;
    const QImage frame = renderFrame(view);
    const Inputs inputs = readInputs(frame);
    const QWidget &widget = view;
    const QSize minimum = widget.minimumSizeHint();
    const QSize hint = widget.sizeHint();
    std::printf("dpi=%d minimum=%dx%d hint=%dx%d frame=%dx%d inputs=%ux%u wrong=%d\n",
                view.logicalDpiX(), minimum.width(), minimum.height(), hint.width(), hint.height(),
                frame.width(), frame.height(), inputs.width, inputs.height, inputs.wrongPixels);
    return 0;
}

QMap<QString, QString> runProbe(const QString &variable, const QString &value, QSize size)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--probe"), QString::number(size.width()), QString::number(size.height())});
    QMap<QString, QString> report;
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        report.insert(QStringLiteral("error"), QString::fromLocal8Bit(process.readAllStandardError()));
        return report;
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    for (const QString &field : output.split(QLatin1Char(' '))) {
        const int equals = field.indexOf(QLatin1Char('='));
        report.insert(field.left(equals), field.mid(equals + 1));
    }
    return report;
}

// The rectangle with its buffers in reach.
class OpenRectangle : public QvGeometryRectangle
{
public:
    QOpenGLBuffer &vertexBuffer() { return *m_vertexBuffer; }
    QOpenGLBuffer &indexBuffer() { return *m_indexBuffer; }
    int count() const { return m_count; }
};

}


class TestView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void uniforms_data();
    void uniforms();
    void resizeUsesNewSize();
    void fixedTimeFreezes_data();
    void fixedTimeFreezes();
    void timeFollowsClock();
    void drivenClock();
    void timerRepaints();
    void sizeHints_data();
    void sizeHints();
    void trivialShaderKeepsFullScale();
    void scaledFrame_data();
    void scaledFrame();

    void geometryDraws_data();
    void geometryDraws();

    void textures_data();
    void textures();
    void setTextureAfterShow();
    void destructorFreesInOwnContext();

    void readSettings_data();
    void readSettings();
    void saveSettings_data();
    void saveSettings();
};

void TestView::init()
{
    removeSettings();
    QVERIFY(useFragmentShader(Shader::Uniforms));
}

void TestView::cleanupTestCase()
{
    removeSettings();
}

void TestView::uniforms_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("screenCount");
    QTest::addColumn<QSize>("size");

    QTest::newRow("preview, 0 of 1") << 0 << 1 << QSize(200, 120);
    QTest::newRow("second of two screens") << 1 << 2 << QSize(200, 120);
    QTest::newRow("odd size, third of five") << 2 << 5 << QSize(163, 101);
}

void TestView::uniforms()
{
    QFETCH(int, screen);
    QFETCH(int, screenCount);
    QFETCH(QSize, size);

    QtRiver view(screen, screenCount);
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QImage frame = renderFrame(view);
    const QSize pixels = size * view.devicePixelRatioF();
    QCOMPARE(frame.size(), pixels);
    const Inputs inputs = readInputs(frame);
    QCOMPARE(inputs.width, quint32(pixels.width()));
    QCOMPARE(inputs.height, quint32(pixels.height()));
    QCOMPARE(inputs.screen, quint32(screen));
    QCOMPARE(inputs.screenCount, quint32(screenCount));
    // The quad covers every pixel, corners and last row and column included.
    QCOMPARE(inputs.firstWrong, QPoint(-1, -1));
    QCOMPARE(inputs.wrongPixels, 0);
}

void TestView::resizeUsesNewSize()
{
    QtRiver view(0, 1);
    view.resize(150, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(readInputs(renderFrame(view)).width, 150u);

    // Growing shows a stale projection (part of the frame left unwritten),
    // shrinking a stale size handed to the shader.
    for (const QSize size : {QSize(200, 120), QSize(130, 80)}) {
        view.resize(size);
        const QImage frame = renderFrame(view);
        QCOMPARE(frame.size(), size * view.devicePixelRatioF());
        const Inputs inputs = readInputs(frame);
        QCOMPARE(inputs.width, quint32(frame.width()));
        QCOMPARE(inputs.height, quint32(frame.height()));
        QCOMPARE(inputs.firstWrong, QPoint(-1, -1));
    }
}

void TestView::fixedTimeFreezes_data()
{
    QTest::addColumn<double>("time");
    QTest::newRow("1.25") << 1.25;
    // A year on, after 1879 restarts, the flight is 1.25 into its run again.
    QTest::newRow("a year on") << SceneClock::restartPeriod * 1879 / 2000.0 + 1.25;
}

void TestView::fixedTimeFreezes()
{
    QFETCH(double, time);
    QtRiver view(0, 1);
    view.resize(200, 120);
    view.river().setFixedTime(time);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(readInputs(renderFrame(view)).time, 81920u); // 1.25 * 65536
    QTest::qWait(60);
    QCOMPARE(readInputs(renderFrame(view)).time, 81920u);
}

void TestView::timeFollowsClock()
{
    QElapsedTimer clock;
    clock.start();
    QtRiver view(0, 1);
    const qint64 constructed = clock.elapsed();
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // The view's clock started between our start and `constructed`, so its
    // reading lies within these bounds (a millisecond of rounding either way).
    auto sceneMilliseconds = [&](qint64 &earliest, qint64 &latest) {
        const qint64 before = clock.elapsed();
        const Inputs inputs = readInputs(renderFrame(view));
        const qint64 after = clock.elapsed();
        earliest = before - constructed - 1;
        latest = after + 1;
        return timeInMilliseconds(inputs.time);
    };

    qint64 earliest = 0;
    qint64 latest = 0;
    const double first = sceneMilliseconds(earliest, latest);
    QVERIFY2(first >= earliest - 0.1 && first <= latest + 0.1,
             qPrintable(QStringLiteral("%1 ms not in %2..%3").arg(first).arg(earliest).arg(latest)));

    QTest::qWait(250);
    const double second = sceneMilliseconds(earliest, latest);
    QVERIFY2(second >= earliest - 0.1 && second <= latest + 0.1,
             qPrintable(QStringLiteral("%1 ms not in %2..%3").arg(second).arg(earliest).arg(latest)));
    QVERIFY(second >= first + 249);
}

// Views driven with one running time show that moment, as the saver's
// windows do on each tick of their group, whatever their own clocks say.
void TestView::drivenClock()
{
    QElapsedTimer sinceOwn;
    sinceOwn.start();
    QtRiver own(0, 1);
    QtRiver first(0, 2);
    QtRiver second(1, 2);
    for (QtRiver *view : {&own, &first, &second}) {
        view->resize(200, 120);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }

    // Quarter seconds well past the views' own clocks: exact in the shader's
    // single precision, 8192 units of 1/65536 each.
    qint64 quarters = sinceOwn.elapsed() / 250 + 400;
    for (int step = 0; step < 2; ++step, ++quarters) {
        for (QtRiver *view : {&first, &second})
            view->river().driveClock(quarters * 250);
        for (QtRiver *view : {&first, &second})
            QCOMPARE(readInputs(renderFrame(*view)).time, quint32(quarters * 8192));
    }
    // A view nobody drives keeps its own clock, started when it was made.
    const double ownShown = timeInMilliseconds(readInputs(renderFrame(own)).time);
    QVERIFY2(ownShown <= sinceOwn.elapsed() + 1, qPrintable(QString::number(ownShown)));
}

void TestView::timerRepaints()
{
    QtRiver view(0, 1);
    view.resize(64, 48);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Nothing but the view's own timer asks for these frames.
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 4, 20000);
}

void TestView::sizeHints_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("hint");

    QTest::newRow("96 dpi") << 96 << QSize(144, 96) << QSize(288, 192);
    QTest::newRow("120 dpi") << 120 << QSize(180, 120) << QSize(360, 240);
    QTest::newRow("144 dpi") << 144 << QSize(216, 144) << QSize(432, 288);
    QTest::newRow("97 dpi, width truncated") << 97 << QSize(145, 97) << QSize(290, 194);
}

void TestView::sizeHints()
{
    QFETCH(int, dpi);
    QFETCH(QSize, minimum);
    QFETCH(QSize, hint);

    const auto report = runProbe(QStringLiteral("QT_FONT_DPI"), QString::number(dpi), QSize(64, 48));
    QVERIFY2(!report.contains(QStringLiteral("error")), qPrintable(report.value(QStringLiteral("error"))));
    QCOMPARE(report.value(QStringLiteral("dpi")).toInt(), dpi);
    auto sizeText = [](QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
    QCOMPARE(report.value(QStringLiteral("minimum")), sizeText(minimum));
    QCOMPARE(report.value(QStringLiteral("hint")), sizeText(hint));
}

// A shader that costs nothing never leaves scale 1: the live frames are
// drawn straight into the view, exactly as before.
void TestView::trivialShaderKeepsFullScale()
{
    QtRiver view(0, 1);
    view.resize(320, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 30, 20000);
    QCOMPARE(view.river().renderScale(), 1.0);

    const QImage frame = renderFrame(view);
    QCOMPARE(frame.size(), QSize(320, 200) * view.devicePixelRatioF());
    const Inputs inputs = readInputs(frame);
    QCOMPARE(inputs.width, quint32(frame.width()));
    QCOMPARE(inputs.height, quint32(frame.height()));
    QCOMPARE(inputs.firstWrong, QPoint(-1, -1));

    QtRiver pinned(0, 1);
    pinned.river().pinRenderScale(1.0);
    pinned.river().setFixedTime(1.0f);
    view.river().setFixedTime(1.0f);
    pinned.resize(320, 200);
    pinned.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pinned));
    QCOMPARE(renderFrame(view), renderFrame(pinned));
}

void TestView::scaledFrame_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("drawn");

    QTest::newRow("half") << 0.5 << QSize(320, 200) << QSize(160, 100);
    QTest::newRow("0.3 of an odd size, rounded") << 0.3 << QSize(333, 201) << QSize(100, 60);
}

// Drawn smaller, the scene is told the size it is drawn at, and the spread
// frame covers the whole view.
void TestView::scaledFrame()
{
    QFETCH(double, scale);
    QFETCH(QSize, size);
    QFETCH(QSize, drawn);

    QtRiver view(1, 2);
    view.river().pinRenderScale(scale);
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A developer's own scaled display, not the suite's virtual one.
    if (view.devicePixelRatioF() != 1.0)
        QSKIP("the expected sizes are for a screen without scaling");

    const QImage frame = renderFrame(view);
    QCOMPARE(frame.size(), size);
    // Bands of 32 drawn columns; read each in its middle, clear of the filtering at its edges.
    auto band = [&](int index) {
        const int x = qRound((index * 32 + 16) / (double(drawn.width()) / size.width()));
        return decode(frame.pixel(x, size.height() / 2));
    };
    QCOMPARE(band(0), quint32(drawn.width()));
    QCOMPARE(band(1), quint32(drawn.height()));
    QCOMPARE(band(2), 1u);
    const int unwritten = frame.width() * frame.height() - PictureMeasures::pixelsOtherThan(frame, background);
    QCOMPARE(unwritten, 0);
}

void TestView::geometryDraws_data()
{
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("placed"); // under the view's transform, else the identity
    QTest::addColumn<QRect>("covered");

    QTest::newRow("identity: the middle half") << QSize(64, 64) << false << QRect(16, 16, 32, 32);
    QTest::newRow("placed on a square view") << QSize(64, 64) << true << QRect(0, 0, 64, 64);
    QTest::newRow("placed on an odd size") << QSize(81, 47) << true << QRect(0, 0, 81, 47);
}

// The quad as drawn: the unit square centred on the origin, which the view's
// transform (a move by half, then a scale to the view's pixels) makes cover
// every pixel. Its buffers hold four vertices of two doubles and four 32-bit
// indices, uploaded once; drawing leaves no array enabled and no buffer bound.
void TestView::geometryDraws()
{
    QFETCH(QSize, target);
    QFETCH(bool, placed);
    QFETCH(QRect, covered);

    OffscreenContext offscreen;
    QVERIFY(offscreen.makeCurrent());
    QOpenGLFunctions *gl = offscreen.context.functions();

    OpenRectangle rectangle;
    rectangle.initialize();
    QCOMPARE(rectangle.count(), 4);
    struct Stored { QOpenGLBuffer *buffer; GLenum target; GLint bytes; };
    for (const Stored &stored : {Stored{&rectangle.vertexBuffer(), GL_ARRAY_BUFFER, 64},
                                 Stored{&rectangle.indexBuffer(), GL_ELEMENT_ARRAY_BUFFER, 16}}) {
        QVERIFY(stored.buffer->bind());
        GLint size = 0;
        GLint usage = 0;
        gl->glGetBufferParameteriv(stored.target, GL_BUFFER_SIZE, &size);
        gl->glGetBufferParameteriv(stored.target, GL_BUFFER_USAGE, &usage);
        QCOMPARE(size, stored.bytes);
        QCOMPARE(usage, GLint(GL_STATIC_DRAW));
        stored.buffer->release();
    }

    QOpenGLFramebufferObject framebuffer(target);
    QVERIFY(framebuffer.bind());
    gl->glViewport(0, 0, target.width(), target.height());
    gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (placed)
        glOrtho(0.0, target.width(), 0.0, target.height(), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (placed) {
        glScaled(target.width(), target.height(), 1.0);
        glTranslated(0.5, 0.5, 0.0);
    }
    rectangle.draw(); // fixed-function white

    GLint arrayBuffer = -1;
    GLint elementBuffer = -1;
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    gl->glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    QCOMPARE(gl->glIsEnabled(GL_VERTEX_ARRAY), GLboolean(GL_FALSE));
    QCOMPARE(arrayBuffer, 0);
    QCOMPARE(elementBuffer, 0);

    const QImage image = framebuffer.toImage();
    QCOMPARE(PictureMeasures::pixelsOtherThan(image.copy(covered), qRgb(255, 255, 255)), 0);
    QCOMPARE(PictureMeasures::pixelsOtherThan(image, qRgb(0, 0, 0)), covered.width() * covered.height());
}

void TestView::textures_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("image");

    for (int index = 0; index <= 5; ++index)
        QTest::addRow("%d", index) << index << QStringLiteral(":/iChannel%1.png").arg(index);
    QTest::newRow("7, no such image") << 7 << QString();
    QTest::newRow("-1, no such image") << -1 << QString();
}

void TestView::textures()
{
    QFETCH(int, index);
    QFETCH(QString, image);
    QVERIFY(useFragmentShader(Shader::Texture));

    QtRiver view(0, 1);
    view.setTexture(index); // before any context: kept for initializeGL
    QCOMPARE(view.texture(), index);
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QImage expected = image.isEmpty() ? QImage() : QImage(image);
    QCOMPARE(pixelsUnlikeTexture(renderFrame(view), expected), 0);
}

void TestView::setTextureAfterShow()
{
    QVERIFY(useFragmentShader(Shader::Texture));
    QtRiver view(0, 1);
    view.setTexture(2);
    view.resize(160, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(pixelsUnlikeTexture(renderFrame(view), QImage(QStringLiteral(":/iChannel2.png"))), 0);

    auto boundTexture = [&view]() {
        view.makeCurrent();
        GLint name = 0;
        view.context()->functions()->glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return GLuint(name);
    };
    const GLuint first = boundTexture();
    QVERIFY(view.context()->functions()->glIsTexture(first));

    // Called from outside any paint, with an unrelated context current.
    OffscreenContext other;
    QVERIFY(other.makeCurrent());
    view.setTexture(2);
    QCOMPARE(pixelsUnlikeTexture(renderFrame(view), QImage(QStringLiteral(":/iChannel2.png"))), 0);
    const GLuint second = boundTexture();
    QVERIFY(second != first);
    QVERIFY(!view.context()->functions()->glIsTexture(first)); // the old one is gone

    QVERIFY(other.makeCurrent());
    view.setTexture(4);
    QCOMPARE(view.texture(), 4);
    QCOMPARE(pixelsUnlikeTexture(renderFrame(view), QImage(QStringLiteral(":/iChannel4.png"))), 0);
}

void TestView::destructorFreesInOwnContext()
{
    auto *view = new QtRiver(0, 1);
    view->resize(64, 48);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    renderFrame(*view);

    OffscreenContext other;
    QVERIFY(other.makeCurrent());
    WarningCapture capture;
    delete view;
    QCOMPARE(capture.finish(), QStringList());
}

void TestView::readSettings_data()
{
    QTest::addColumn<QByteArray>("beside");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<int>("texture");

    // A null array is no file at all.
    const QByteArray none;
    QTest::newRow("no file") << none << none << 0;
    QTest::newRow("Texture=4") << QByteArray("[General]\nTexture=4\n") << none << 4;
    QTest::newRow("Texture=abc") << QByteArray("[General]\nTexture=abc\n") << none << 0;
    QTest::newRow("empty value") << QByteArray("[General]\nTexture=\n") << none << 0;
    QTest::newRow("not decimal") << QByteArray("[General]\nTexture=0x4\n") << none << 0;
    QTest::newRow("out of range kept") << QByteArray("[General]\nTexture=9\n") << none << 9;
    QTest::newRow("negative kept") << QByteArray("[General]\nTexture=-1\n") << none << -1;
    QTest::newRow("Windows line ends") << QByteArray("[General]\r\nTexture=3\r\n") << none << 3;
    QTest::newRow("other section only") << QByteArray("[Other]\nTexture=4\n") << none << 0;
    QTest::newRow("empty file") << QByteArray("") << none << 0;
    static const char junk[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR[[[\n]]]=\n=\n\xff\xfe[General\n";
    QTest::newRow("malformed") << QByteArray(junk, sizeof junk - 1) << none << 0;
    QTest::newRow("per-user file only") << none << QByteArray("[General]\nTexture=3\n") << 3;
    QTest::newRow("per-user file wins")
        << QByteArray("[General]\nTexture=4\n") << QByteArray("[General]\nTexture=2\n") << 2;
    QTest::newRow("per-user file without the key wins")
        << QByteArray("[General]\nTexture=4\n") << QByteArray("[General]\nOther=1\n") << 0;
}

void TestView::readSettings()
{
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, user);
    QFETCH(int, texture);

    if (!beside.isNull())
        QVERIFY(Files::writeSettings(besidePath(), beside));
    if (!user.isNull())
        QVERIFY(Files::writeSettings(userPath(), user));

    QtRiver view(0, 1);
    QCOMPARE(view.texture(), texture);

    // Reading creates nothing and changes nothing.
    QCOMPARE(QFileInfo::exists(besidePath()), !beside.isNull());
    QCOMPARE(QFileInfo::exists(userPath()), !user.isNull());
    QCOMPARE(Files::read(besidePath()), beside.isNull() ? QByteArray() : beside);
    QCOMPARE(Files::read(userPath()), user.isNull() ? QByteArray() : user);
}

void TestView::saveSettings_data()
{
    QTest::addColumn<QByteArray>("beside");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("besideIsFolder");
    QTest::addColumn<bool>("savedForUser");
    QTest::addColumn<QStringList>("entries");

    const QByteArray none;
    QTest::newRow("no file: created beside the executable")
        << none << none << false << false << QStringList{"Texture=2"};
    QTest::newRow("other keys and sections kept")
        << QByteArray("[General]\nSpeed=3\nTexture=1\n\n[Window]\nWidth=640\n") << none << false << false
        << QStringList{"Speed=3", "Texture=2", "Window/Width=640"};
    QTest::newRow("per-user file exists")
        << QByteArray("[General]\nTexture=1\n") << QByteArray("[General]\nTexture=5\nOther=x\n") << false
        << true << QStringList{"Other=x", "Texture=2"};
    QTest::newRow("beside the executable not writable")
        << none << none << true << true << QStringList{"Texture=2"};
}

void TestView::saveSettings()
{
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, user);
    QFETCH(bool, besideIsFolder);
    QFETCH(bool, savedForUser);
    QFETCH(QStringList, entries);

    if (!beside.isNull())
        QVERIFY(Files::writeSettings(besidePath(), beside));
    if (!user.isNull())
        QVERIFY(Files::writeSettings(userPath(), user));
    if (besideIsFolder)
        QVERIFY(QDir().mkpath(besidePath())); // root may write anywhere, but not a file over a folder

    {
        QtRiver view(0, 1);
        view.setTexture(2);
        view.saveSettings();
    }

    const QString saved = savedForUser ? userPath() : besidePath();
    QCOMPARE(settingsEntries(saved), entries);
    const QList<QByteArray> lines = Files::read(saved).split('\n');
    QVERIFY(lines.contains("[General]"));
    QVERIFY(lines.contains("Texture=2"));
    QVERIFY(lines.indexOf("Texture=2") > lines.indexOf("[General]"));

    // The other place is left as it was.
    if (savedForUser) {
        QCOMPARE(QFileInfo(besidePath()).isDir(), besideIsFolder);
        QCOMPARE(Files::read(besidePath()), beside.isNull() ? QByteArray() : beside);
    } else {
        QVERIFY(!QFileInfo::exists(userPath()));
    }

    // The next view starts with the saved choice.
    QCOMPARE(QtRiver(0, 1).texture(), 2);
}

int main(int argc, char *argv[])
{
    // Run by hand, keep per-user files in the test's folder as CTest does.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).absolutePath() + "/config"));

    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--probe") == 0)
        return probe(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());

    TestView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_view.moc"
