// Built once per shader fixture: CORVANE_SHADER_CASE names what the fixture's
// ":/vertex.glsl" and ":/fragment.glsl" do ("compile", "link" or "nonascii"
// fail to build, "ok" builds).
#include "support/Files.h"
#include "support/pictures/PictureMeasures.h"
#include "view/surfaces/QtRiver.h"

#include <QtTest>
#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QTextCodec>

namespace {

const QByteArray shaderCase = CORVANE_SHADER_CASE;

QString besideLog()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Corvane.log");
}

QString userLog()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvane/Corvane.log");
}

void removeLogs()
{
    for (const QString &path : {besideLog(), userLog()}) {
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
}

bool isUtf8(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// The view's build done again, in a context of its own.
struct Build
{
    bool vertex = false;
    bool fragment = false;
    bool linked = false;
    QByteArray log;
};

Build buildIndependently()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    Build build;
    if (!context.create() || !context.makeCurrent(&surface))
        return build;
    {
        QOpenGLShaderProgram program;
        build.vertex = program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/vertex.glsl"));
        build.fragment = build.vertex
            && program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/fragment.glsl"));
        build.linked = build.fragment && program.link();
        // The driver's own bytes: the toolkit hands them over read as Latin-1.
        build.log = program.log().toLatin1();
    }
    context.doneCurrent();
    return build;
}

// Draws one frame of the view over magenta and reads it back, so that pixels
// the view never wrote stand out.
QImage renderFrame(QtRiver &view)
{
    view.makeCurrent();
    QOpenGLFunctions *gl = view.context()->functions();
    gl->glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    view.doneCurrent();
    return view.grabFramebuffer();
}

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages << message;
}

// Builds the program the way every mode does: by showing a view.
bool showView(QtRiver &view)
{
    view.resize(120, 80);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

}

class TestFailedBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void writesProgramLog_data();
    void writesProgramLog();
    void secondFailureRewritesWhole();
    void keepsDrawingWhite();
    void logGoesToUserFolder();

private:
    Build m_expected;
};

void TestFailedBuild::initTestCase()
{
    // The fixture fails where it claims to.
    m_expected = buildIndependently();
    QVERIFY(m_expected.vertex);
    if (shaderCase == "link") {
        QVERIFY(m_expected.fragment);
    } else {
        QVERIFY(!m_expected.fragment);
    }
    QVERIFY(!m_expected.linked);
    QVERIFY(!m_expected.log.isEmpty());
    const bool nonAscii = std::any_of(m_expected.log.cbegin(), m_expected.log.cend(),
                                      [](char c) { return uchar(c) > 0x7f; });
    QCOMPARE(nonAscii, shaderCase == "nonascii");
    if (shaderCase == "nonascii")
        QVERIFY(m_expected.log.contains("Flussbett über Stein, Café am Ufer"));
}

void TestFailedBuild::init()
{
    removeLogs();
}

void TestFailedBuild::cleanupTestCase()
{
    removeLogs();
}

void TestFailedBuild::writesProgramLog_data()
{
    QTest::addColumn<QByteArray>("earlier");

    QTest::newRow("no log yet") << QByteArray();
    QTest::newRow("longer earlier log") << QByteArray("an earlier, much longer log\r\n").repeated(200);
    QTest::newRow("shorter earlier log") << QByteArray("x");
}

void TestFailedBuild::writesProgramLog()
{
    QFETCH(QByteArray, earlier);
    if (!earlier.isNull())
        QVERIFY(Files::write(besideLog(), earlier));

    QtRiver view(0, 1);
    QVERIFY(showView(view));

    const QByteArray written = Files::read(besideLog());
    QCOMPARE(written, m_expected.log);
    QVERIFY(isUtf8(written));
    QVERIFY(!QFileInfo::exists(userLog()));
}

void TestFailedBuild::secondFailureRewritesWhole()
{
    {
        QtRiver first(0, 1);
        QVERIFY(showView(first));
    }
    QCOMPARE(Files::read(besideLog()), m_expected.log);

    QFile log(besideLog());
    QVERIFY(log.open(QIODevice::Append));
    log.write(QByteArray(4096, '#'));
    log.close();

    QtRiver second(0, 1);
    QVERIFY(showView(second));
    QCOMPARE(Files::read(besideLog()), m_expected.log);
}

void TestFailedBuild::keepsDrawingWhite()
{
    QtRiver view(0, 1);
    QVERIFY(showView(view));
    renderFrame(view);

    // Frames after the failed build: no uniform warnings, and every pixel
    // white, the terrain texture bound but unused without a program.
    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // The view's own timer draws a few frames meanwhile.
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 20000);
    const QImage frame = renderFrame(view);
    qInstallMessageHandler(previous);

    QCOMPARE(capturedMessages, QStringList());
    QCOMPARE(frame.size(), QSize(120, 80) * view.devicePixelRatioF());
    QCOMPARE(PictureMeasures::pixelsOtherThan(frame, qRgb(255, 255, 255)), 0);
}

void TestFailedBuild::logGoesToUserFolder()
{
    // A folder in the log's place cannot be opened for writing, even by root.
    QVERIFY(QDir().mkpath(besideLog()));

    QtRiver view(0, 1);
    QVERIFY(showView(view));

    QVERIFY(QFileInfo(besideLog()).isDir());
    QCOMPARE(Files::read(userLog()), m_expected.log);
}

class TestGoodBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void leavesLogUntouched_data();
    void leavesLogUntouched();
};

void TestGoodBuild::initTestCase()
{
    const Build build = buildIndependently();
    QVERIFY2(build.linked, build.log.constData());
}

void TestGoodBuild::init()
{
    removeLogs();
}

void TestGoodBuild::cleanupTestCase()
{
    removeLogs();
}

void TestGoodBuild::leavesLogUntouched_data()
{
    QTest::addColumn<QByteArray>("earlier");

    QTest::newRow("no log") << QByteArray();
    QTest::newRow("log of an earlier failure") << QByteArray("0:8(28): error: syntax error\n");
}

void TestGoodBuild::leavesLogUntouched()
{
    QFETCH(QByteArray, earlier);
    QDateTime modified;
    if (!earlier.isNull()) {
        QVERIFY(Files::write(besideLog(), earlier));
        QFile log(besideLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
        modified = log.fileTime(QFileDevice::FileModificationTime);
    }

    QtRiver view(0, 1);
    QVERIFY(showView(view));
    // The program draws the terrain texture, not the white of a failed build.
    const QImage frame = renderFrame(view);
    QVERIFY(PictureMeasures::pixelsOtherThan(frame, qRgb(255, 255, 255)) > frame.width() * frame.height() / 2);
    QVERIFY(PictureMeasures::pixelsOtherThan(frame, qRgb(255, 0, 255)) == frame.width() * frame.height());

    QCOMPARE(QFileInfo::exists(besideLog()), !earlier.isNull());
    if (!earlier.isNull()) {
        QCOMPARE(Files::read(besideLog()), earlier);
        QCOMPARE(QFileInfo(besideLog()).lastModified(), modified);
    }
    QVERIFY(!QFileInfo::exists(userLog()));
}

int main(int argc, char *argv[])
{
    // Run by hand, keep per-user files in the test's folder as CTest does.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).absolutePath() + "/config"));

    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (shaderCase == "ok") {
        TestGoodBuild test;
        return QTest::qExec(&test, argc, argv);
    }
    TestFailedBuild test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shaderlog.moc"
