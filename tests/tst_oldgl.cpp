// An OpenGL too old for the scene, as Windows' basic display driver offers
// (GL 1.1, no GLSL): Mesa is told to report no more. Nothing crashes; the
// log says what the driver offers and what is needed; the saver shows black
// and still ends on input; the dialog says why it has no preview; the
// preview and the hack end with status 1 and one line.

#include "support/Files.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"
#include "ui/QtSettings.h"
#include "view/surfaces/QtRiver.h"
#include "view/SceneSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const int deadline = 30000;

// What a short driver's line must say: what it offers and what is needed.
bool namesOfferAndNeed(const QByteArray &line)
{
    return line.contains("OpenGL 1.1") && line.contains("no GLSL") && line.contains("needs shader programs, GLSL 1.10");
}

int brightest(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            most = qMax(most, qMax(qRed(p), qMax(qGreen(p), qBlue(p))));
        }
    return most;
}

} // namespace

class TestOldGl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shortfallLine_data();
    void shortfallLine();
    void previewAndHackEndWithOneLine_data();
    void previewAndHackEndWithOneLine();
    void saverShowsBlackAndEnds_data();
    void saverShowsBlackAndEnds();
    void dialogSaysWhyNoPreview();
    void dialogProcessRunsAndEnds();

private:
    QProcessEnvironment environment() const;

    XServer m_server;
    std::unique_ptr<XWindows> m_windows;
    QTemporaryDir m_dir;
    QString m_program;
    QString m_log;
};

void TestOldGl::initTestCase()
{
    QVERIFY(m_server.startXvfb({QStringLiteral("320x180x24")}));
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());
    QVERIFY(m_dir.isValid());
    // A private copy: its Corvane.log lies beside it.
    m_program = m_dir.filePath(QStringLiteral("Corvane.scr"));
    m_log = m_dir.filePath(QStringLiteral("Corvane.log"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), m_program));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment TestOldGl::environment() const
{
    QProcessEnvironment environment = m_server.environment();
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    return environment;
}

void TestOldGl::shortfallLine_data()
{
    QTest::addColumn<bool>("programs");
    QTest::addColumn<int>("glslMajor");
    QTest::addColumn<int>("glslMinor");
    QTest::addColumn<bool>("framebuffers");
    QTest::addColumn<bool>("needsFramebuffers");
    QTest::addColumn<bool>("enough");

    QTest::newRow("GL 1.1, nothing") << false << 0 << 0 << false << false << false;
    QTest::newRow("programs, GLSL 1.00") << true << 1 << 0 << true << true << false;
    QTest::newRow("programs, GLSL 1.10") << true << 1 << 10 << true << true << true;
    QTest::newRow("GLSL 4.60, no programs") << false << 4 << 60 << true << false << false;
    QTest::newRow("no buffers, none needed") << true << 1 << 20 << false << false << true;
    QTest::newRow("no buffers, a pass needs them") << true << 1 << 20 << false << true << false;
}

void TestOldGl::shortfallLine()
{
    QFETCH(bool, programs);
    QFETCH(int, glslMajor);
    QFETCH(int, glslMinor);
    QFETCH(bool, framebuffers);
    QFETCH(bool, needsFramebuffers);
    QFETCH(bool, enough);

    SceneSupport::Offer offer;
    offer.version = "1.1.0";
    offer.renderer = "GDI Generic";
    offer.shaderPrograms = programs;
    offer.glslMajor = glslMajor;
    offer.glslMinor = glslMinor;
    offer.framebufferObjects = framebuffers;
    const QString line = SceneSupport::shortfall(offer, needsFramebuffers);
    QCOMPARE(line.isEmpty(), enough);
    if (!enough) {
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QVERIFY2(line.contains(QStringLiteral("OpenGL 1.1.0 (GDI Generic)")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("GLSL 1.10")), qPrintable(line));
        QCOMPARE(line.contains(QStringLiteral("needs shader programs, GLSL 1.10 and framebuffer objects")),
                 needsFramebuffers);
    }
}

void TestOldGl::previewAndHackEndWithOneLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1: a host window's id
    QTest::addColumn<bool>("daemonWindow");

    QTest::newRow("preview") << QStringList{"/p", "%1"} << false;
    QTest::newRow("hack in the daemon's window") << QStringList{"--root"} << true;
    QTest::newRow("hack in a window of its own") << QStringList{"--window"} << false;
}

void TestOldGl::previewAndHackEndWithOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, daemonWindow);

    QFile::remove(m_log);
    const XWindowId host = m_windows->create(QRect(10, 10, 160, 90));
    arguments.replaceInStrings(QStringLiteral("%1"), QString::number(host));
    QProcessEnvironment env = environment();
    if (daemonWindow)
        env.insert(QStringLiteral("XSCREENSAVER_WINDOW"), QString::number(host));
    QProcess corvane;
    corvane.setProcessEnvironment(env);
    corvane.start(m_program, arguments);
    QVERIFY(corvane.waitForFinished(deadline));
    const QByteArray errors = corvane.readAllStandardError();
    QVERIFY2(corvane.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(corvane.exitCode(), 1);
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    QVERIFY2(lines.size() == 1 && namesOfferAndNeed(lines.first()), errors.constData());
    const QByteArray log = Files::read(m_log);
    QVERIFY2(log.count('\n') == 1 && namesOfferAndNeed(log), log.constData());
    QCOMPARE(m_windows->children(host).size(), size_t(0)); // nothing put into the host
    m_windows->destroy(host);
}

void TestOldGl::saverShowsBlackAndEnds_data()
{
    QTest::addColumn<QStringList>("input"); // xdotool's arguments; empty: pointer moves
    QTest::newRow("key") << QStringList{"key", "a"};
    QTest::newRow("button") << QStringList{"click", "1"};
    QTest::newRow("moves") << QStringList();
}

void TestOldGl::saverShowsBlackAndEnds()
{
    QFETCH(QStringList, input);

    QFile::remove(m_log);
    // Something bright on the screen for the saver to cover.
    const XWindowId other = m_windows->create(QRect(0, 0, 320, 180));
    QVERIFY(brightest(m_server.screenshot()) > 0);

    QProcess saver;
    saver.setProcessEnvironment(environment());
    saver.start(m_program, {QStringLiteral("/s")});
    QVERIFY(saver.waitForStarted(5000));
    // Frames shown, all black, on the whole screen.
    QByteArray errors;
    const auto statsLines = [&] {
        errors += saver.readAllStandardError();
        return errors.count(" fps, ");
    };
    QTRY_VERIFY_WITH_TIMEOUT(statsLines() > 0, deadline);
    QTRY_COMPARE_WITH_TIMEOUT(brightest(m_server.screenshot()), 0, deadline);
    const QByteArray log = Files::read(m_log);
    QVERIFY2(log.count('\n') == 1 && namesOfferAndNeed(log), log.constData());
    QCOMPARE(saver.state(), QProcess::Running);

    int moves = 0;
    if (!input.isEmpty()) {
        QCOMPARE(m_server.run(QStringLiteral("xdotool"), input), 0);
    } else {
        // One move at a time, each taken before the next (the toolkit merges
        // moves that queue up): the saver goes at the twelfth.
        for (int step = 0; step < 14 && saver.state() == QProcess::Running; ++step) {
            const int seen = statsLines();
            QCOMPARE(m_server.run(QStringLiteral("xdotool"),
                                  {"mousemove", "--sync", QString::number(20 + step * 17), QString::number(20 + step * 9)}),
                     0);
            ++moves;
            QTRY_VERIFY_WITH_TIMEOUT(statsLines() > seen || saver.state() != QProcess::Running, deadline);
        }
    }
    // The moves' waits may have seen it end already.
    if (saver.state() != QProcess::NotRunning)
        QVERIFY2(saver.waitForFinished(10000),
                 qPrintable(QStringLiteral("the saver did not end on input (%1 moves)").arg(moves)));
    errors += saver.readAllStandardError();
    QVERIFY2(saver.exitStatus() == QProcess::NormalExit && saver.exitCode() == 0, errors.constData());
    m_windows->destroy(other);
}

// In the test's own process, with the driver told the same before the
// application exists. The settings file is the one beside the executable: main
// points the per-user folder at an empty one of the test's own.
void TestOldGl::dialogSaysWhyNoPreview()
{
    const QString ini = QCoreApplication::applicationDirPath() + QStringLiteral("/Corvane.ini");
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\nTexture=2\n");
    file.close();
    {
        QtSettings dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.findChildren<QtRiver *>().isEmpty());
        QLabel *why = nullptr;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text().startsWith(QStringLiteral("No preview: ")))
                why = label;
        QVERIFY(why);
        QVERIFY(why->isVisible());
        QVERIFY2(namesOfferAndNeed(why->text().toUtf8()), qPrintable(why->text()));
        QVERIFY2(why->text().contains(QStringLiteral("framebuffer objects")), qPrintable(why->text()));
        // The texture choice still works without a preview.
        auto *textures = dialog.findChild<QComboBox *>();
        QVERIFY(textures);
        QCOMPARE(textures->currentIndex(), 2);
        textures->setCurrentIndex(4);
    }
    const QByteArray text = Files::read(ini);
    QVERIFY2(text == "[General]\nTexture=4\n", text.constData());
    QVERIFY(!QFile::exists(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvane/Corvane.ini")));
}

void TestOldGl::dialogProcessRunsAndEnds()
{
    QFile::remove(m_log);
    QProcess dialog;
    dialog.setProcessEnvironment(environment());
    dialog.start(m_program, {QStringLiteral("/c")});
    QVERIFY(dialog.waitForStarted(5000));
    // The dialog is up once its window shows.
    QByteArray found;
    QTRY_VERIFY_WITH_TIMEOUT((m_server.run(QStringLiteral("xdotool"),
                                           {"search", "--onlyvisible", "--pid", QString::number(dialog.processId()),
                                            "--name", "^Settings$"},
                                           &found),
                              !found.trimmed().isEmpty()),
                             deadline);
    QVERIFY(namesOfferAndNeed(Files::read(m_log)));
    QCOMPARE(dialog.state(), QProcess::Running);
    dialog.terminate();
    QVERIFY(dialog.waitForFinished(10000));
    QVERIFY2(dialog.exitStatus() == QProcess::NormalExit && dialog.exitCode() == 0,
             dialog.readAllStandardError().constData());
}

int main(int argc, char **argv)
{
    // A private per-user folder, so the real user's settings are never touched.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // What the driver reports is read when the first context is made.
    qputenv("MESA_GL_VERSION_OVERRIDE", "1.1");
    qputenv("MESA_GLSL_VERSION_OVERRIDE", "100");
    QApplication application(argc, argv);
    TestOldGl test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_oldgl.moc"
