// The samples a pixel the views ask for: none on a software renderer, 4
// elsewhere, CORVANE_SAMPLES over both.
#include "view/ViewSamples.h"

#include <QtTest>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

QStringList capturedWarnings;

void captureWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        capturedWarnings << message;
}

}

class TestViewSamples : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void forRenderer_data();
    void forRenderer();
    void probedRenderer();
    void environmentOverrides_data();
    void environmentOverrides();
};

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
// choice follows it: none on the tests' llvmpipe.
void TestViewSamples::probedRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    QVERIFY(context.create());
    QVERIFY(context.makeCurrent(&surface));
    const QByteArray renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray vendor = reinterpret_cast<const char *>(context.functions()->glGetString(GL_VENDOR));
    context.doneCurrent();

    ViewSamples::probe();
    QCOMPARE(ViewSamples::renderer(), renderer);
    QCOMPARE(ViewSamples::count(), ViewSamples::forRenderer(renderer, vendor));
    if (renderer.contains("llvmpipe"))
        QCOMPARE(ViewSamples::count(), 0);
}

void TestViewSamples::environmentOverrides_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("samples"); // -1: the renderer's choice
    QTest::addColumn<bool>("warned");

    QTest::newRow("4") << QByteArray("4") << 4 << false;
    QTest::newRow("0") << QByteArray("0") << 0 << false;
    QTest::newRow("8") << QByteArray("8") << 8 << false;
    QTest::newRow("negative") << QByteArray("-1") << -1 << true;
    QTest::newRow("not a number") << QByteArray("many") << -1 << true;
}

void TestViewSamples::environmentOverrides()
{
    QFETCH(QByteArray, value);
    QFETCH(int, samples);
    QFETCH(bool, warned);

    ViewSamples::probe();
    const int chosen = ViewSamples::count();
    qputenv("CORVANE_SAMPLES", value);
    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    const int count = ViewSamples::count();
    qInstallMessageHandler(previous);
    QCOMPARE(count, samples < 0 ? chosen : samples);
    QCOMPARE(capturedWarnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(capturedWarnings.first().contains("CORVANE_SAMPLES=" + value), qPrintable(capturedWarnings.first()));
}

QTEST_MAIN(TestViewSamples)
#include "tst_viewsamples.moc"
