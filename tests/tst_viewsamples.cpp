// The samples a pixel the views ask for: none on a software renderer, 4
// elsewhere, CORVANE_SAMPLES over both; the program probes the driver once
// and its views ask for what the renderer they get calls for.
#include "support/WarningCapture.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"
#include "view/ViewSamples.h"

#include <QtTest>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

#include <memory>

namespace {

const int deadline = 60000;

// The samples expected on the renderers a test machine may draw with, by a
// word of the renderer's name: every software renderer gets none.
const struct
{
    const char *word;
    int samples;
} expectedOnRenderer[] = {
    {"llvmpipe", 0}, {"softpipe", 0}, {"SwiftShader", 0}, {"swrast", 0},
    {"Intel", 4},    {"AMD", 4},      {"Radeon", 4},      {"NVIDIA", 4}, {"virgl", 4},
};

// -1 for a renderer the table does not know.
int expectedSamples(const QByteArray &renderer)
{
    for (const auto &entry : expectedOnRenderer)
        if (renderer.contains(entry.word))
            return entry.samples;
    return -1;
}

// The renderer a context of the test's own gets.
QByteArray ownRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return QByteArray();
    const QByteArray renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    context.doneCurrent();
    return renderer;
}

}

class TestViewSamples : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void forRenderer_data();
    void forRenderer();
    void probedRenderer();
    void environmentOverrides_data();
    void environmentOverrides();
    void programAsksByDriver_data();
    void programAsksByDriver();

private:
    XServer m_server;
    std::unique_ptr<XWindows> m_windows;
};

void TestViewSamples::initTestCase()
{
    QVERIFY(m_server.startXvfb({QStringLiteral("320x180x24")}));
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());
}

void TestViewSamples::init()
{
    qunsetenv("CORVANE_SAMPLES");
}

void TestViewSamples::forRenderer_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<int>("samples");

    QTest::newRow("Mesa llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << QByteArray("Mesa") << 0;
    QTest::newRow("Mesa softpipe") << QByteArray("softpipe") << QByteArray("Mesa") << 0;
    QTest::newRow("zink over llvmpipe") << QByteArray("zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))")
                                        << QByteArray("Mesa") << 0;
    QTest::newRow("SwiftShader") << QByteArray("Google SwiftShader") << QByteArray("Google Inc.") << 0;
    QTest::newRow("ANGLE on SwiftShader")
        << QByteArray("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)")
        << QByteArray("Google Inc. (Google)") << 0;
    QTest::newRow("Windows GDI generic") << QByteArray("GDI Generic") << QByteArray("Microsoft Corporation") << 0;
    QTest::newRow("Windows basic render driver") << QByteArray("D3D12 (Microsoft Basic Render Driver)")
                                                 << QByteArray("Microsoft Corporation") << 0;
    QTest::newRow("a software rasterizer by name") << QByteArray("Software Rasterizer") << QByteArray("Mesa Project") << 0;
    QTest::newRow("Apple software renderer") << QByteArray("Apple Software Renderer") << QByteArray("Apple Inc.") << 0;

    QTest::newRow("Intel on Mesa") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << QByteArray("Intel") << 4;
    QTest::newRow("AMD on Mesa, LLVM in its name")
        << QByteArray("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)")
        << QByteArray("AMD") << 4;
    QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1080/PCIe/SSE2") << QByteArray("NVIDIA Corporation") << 4;
    QTest::newRow("virtual GPU passing on the host's")
        << QByteArray("virgl (NVIDIA GeForce RTX 3060/PCIe/SSE2)") << QByteArray("Mesa") << 4;
    QTest::newRow("Windows, Intel") << QByteArray("Intel(R) Iris(R) Xe Graphics") << QByteArray("Intel") << 4;
    QTest::newRow("GDI generic from another vendor") << QByteArray("GDI Generic") << QByteArray("Other") << 4;
    QTest::newRow("no context: as before") << QByteArray("unknown") << QByteArray() << 4;
}

void TestViewSamples::forRenderer()
{
    QFETCH(QByteArray, renderer);
    QFETCH(QByteArray, vendor);
    QFETCH(int, samples);

    QCOMPARE(ViewSamples::forRenderer(renderer, vendor), samples);
    QCOMPARE(ViewSamples::isSoftwareRenderer(renderer, vendor), samples == 0);
}

// The probe names the renderer a context of this process gets, and the
// samples are the ones the table gives that renderer.
void TestViewSamples::probedRenderer()
{
    const QByteArray renderer = ownRenderer();
    QVERIFY(!renderer.isEmpty());
    const int samples = expectedSamples(renderer);
    // A driver other than the ones the suite runs on: nothing known to compare with.
    if (samples < 0)
        QSKIP(qPrintable(QStringLiteral("no expectation for the renderer \"%1\"").arg(QString::fromLatin1(renderer))));

    ViewSamples::probe();
    QCOMPARE(ViewSamples::renderer(), renderer);
    QCOMPARE(ViewSamples::count(), samples);
}

void TestViewSamples::environmentOverrides_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("samples"); // -1: the renderer's, from the table
    QTest::addColumn<bool>("warned");

    QTest::newRow("4") << QByteArray("4") << 4 << false;
    QTest::newRow("0") << QByteArray("0") << 0 << false;
    QTest::newRow("8") << QByteArray("8") << 8 << false;
    QTest::newRow("16, the most") << QByteArray("16") << 16 << false;
    QTest::newRow("17, too many") << QByteArray("17") << -1 << true;
    QTest::newRow("negative") << QByteArray("-1") << -1 << true;
    QTest::newRow("not a number") << QByteArray("many") << -1 << true;
}

void TestViewSamples::environmentOverrides()
{
    QFETCH(QByteArray, value);
    QFETCH(int, samples);
    QFETCH(bool, warned);

    if (samples < 0) {
        samples = expectedSamples(ownRenderer());
        // As above: a driver the suite does not know.
        if (samples < 0)
            QSKIP("no expectation for this renderer");
    }
    qputenv("CORVANE_SAMPLES", value);
    WarningCapture capture;
    const int count = ViewSamples::count();
    const QStringList capturedWarnings = capture.finish();
    QCOMPARE(count, samples);
    QCOMPARE(capturedWarnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(capturedWarnings.first().contains("CORVANE_SAMPLES=" + value), qPrintable(capturedWarnings.first()));
}

// The real program on a driver of Mesa's choosing: the line its view writes
// when it gets its context names that context's renderer and the samples
// the view asked for, which the probe chose before the view was made.
void TestViewSamples::programAsksByDriver_data()
{
    QTest::addColumn<QByteArray>("driver");    // GALLIUM_DRIVER
    QTest::addColumn<QByteArray>("override");  // CORVANE_SAMPLES; empty: unset
    QTest::addColumn<QByteArray>("renderer");  // a word of the renderer's name
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("warned");          // the override said to be ignored

    QTest::newRow("llvmpipe") << QByteArray("llvmpipe") << QByteArray() << QByteArray("llvmpipe") << 0 << false;
    QTest::newRow("softpipe") << QByteArray("softpipe") << QByteArray() << QByteArray("softpipe") << 0 << false;
    QTest::newRow("llvmpipe, 2 asked for")
        << QByteArray("llvmpipe") << QByteArray("2") << QByteArray("llvmpipe") << 2 << false;
    QTest::newRow("softpipe, a bad override")
        << QByteArray("softpipe") << QByteArray("x") << QByteArray("softpipe") << 0 << true;
}

void TestViewSamples::programAsksByDriver()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, override);
    QFETCH(QByteArray, renderer);
    QFETCH(int, samples);
    QFETCH(bool, warned);

    // Small: softpipe pays dearly for every pixel.
    const XWindowId host = m_windows->create(QRect(0, 0, 48, 27));
    QProcessEnvironment environment = m_server.environment();
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GALLIUM_DRIVER"), QString::fromLatin1(driver));
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    environment.remove(QStringLiteral("CORVANE_SAMPLES"));
    if (!override.isEmpty())
        environment.insert(QStringLiteral("CORVANE_SAMPLES"), QString::fromLatin1(override));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVANE_EXECUTABLE), {QStringLiteral("--window-id"), QString::number(host)});
    QVERIFY(program.waitForStarted(5000));

    static const QRegularExpression started(QStringLiteral("screen 0: renderer (.*), (\\d+) samples\\n"));
    QByteArray errors;
    QRegularExpressionMatch match;
    QTRY_VERIFY2_WITH_TIMEOUT((errors += program.readAllStandardError(),
                               match = started.match(QString::fromLocal8Bit(errors)), match.hasMatch()),
                              errors.constData(), deadline);
    QVERIFY2(match.captured(1).contains(QString::fromLatin1(renderer)), errors.constData());
    QCOMPARE(match.captured(2).toInt(), samples);

    program.terminate();
    QVERIFY2(program.waitForFinished(deadline), "still running");
    errors += program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, errors.constData());
    QCOMPARE(errors.contains("CORVANE_SAMPLES=" + override + " ignored"), warned);
    m_windows->destroy(host);
}

QTEST_MAIN(TestViewSamples)
#include "tst_viewsamples.moc"
