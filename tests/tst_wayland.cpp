#include "support/Checks.h"
#include "support/pictures/FrameChanges.h"
#include "support/pictures/PictureMeasures.h"
#include "support/hosts/VirtualInput.h"
#include "support/hosts/WaylandServer.h"

#include <QtTest>

// The program in a Wayland session: real processes under a headless sway
// with two outputs side by side, as a session starts them (no X display),
// pictures read back with grim, keys typed and the pointer moved
// by input devices of the test's own.
namespace {

const QSize outputSize(640, 480);
const int patience = 30000;
const int keyA = 30; // KEY_A

}

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void coversOutputsAsOnePicture();
    void inputEnds_data();
    void inputEnds();
    void followsOutputs();
    void dialogDrawsPreview();
    void withoutLayerShell();
    void withoutLayerShellPlugin();
    void embeddingNeedsX11_data();
    void embeddingNeedsX11();

private:
    void startSaver(const QString &program);
    // Waits until the picture of the first output has changed the given number of times.
    bool waitForFrames(int frames);
    void expectEnded();
    // Input devices of the test's own; each command taken before the next, the last one ends the saver.
    void endWith(const QStringList &commands);

    WaylandServer m_sway;
    QString m_saver;   // the real program
    QString m_moving;  // the real program with a picture that moves
    QString m_input;   // the input devices' client
    QScopedPointer<QProcess> m_process;
};

void TestWayland::initTestCase()
{
    QVERIFY2(m_sway.startSideBySide(outputSize, 2), qPrintable(m_sway.error()));
    m_saver = m_sway.copyProgram(QStringLiteral(CORVANE_EXECUTABLE));
    m_moving = m_sway.copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    m_input = m_sway.copyProgram(QStringLiteral(CORVANE_VIRTUAL_INPUT_EXECUTABLE));
    QVERIFY(!m_saver.isEmpty() && !m_moving.isEmpty() && !m_input.isEmpty());
}

void TestWayland::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
}

void TestWayland::startSaver(const QString &program)
{
    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Every pixel drawn, whatever the frames cost: the seams are compared column by column.
    m_sway.start(*m_process, {program, QStringLiteral("/s")}, {{QStringLiteral("CORVANE_RENDER_SCALE"), "1"}});
    QVERIFY(m_process->waitForStarted());
}

bool TestWayland::waitForFrames(int frames)
{
    return FrameChanges::waitFor(
        *m_process, frames, [this] { return m_sway.screenshot(QStringLiteral("HEADLESS-1")); }, patience);
}

void TestWayland::expectEnded()
{
    if (m_process->state() != QProcess::NotRunning)
        QVERIFY2(m_process->waitForFinished(patience), "the saver did not end");
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
}

// Above everything on every output, and one picture across the seam in
// every shot, though the picture moves with every frame.
void TestWayland::coversOutputsAsOnePicture()
{
    startSaver(m_moving);
    const QVector<QRect> outputs{QRect(QPoint(0, 0), outputSize), QRect(QPoint(640, 0), outputSize)};
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), PictureMeasures::movingFixtureCovers(shot, outputs)), patience);
    QCOMPARE(shot.size(), QSize(1280, 480));
    for (int round = 0; round < 5; ++round) {
        QVERIFY(waitForFrames(1));
        shot = m_sway.screenshot();
        Checks::verifySeam(shot, 640);
        if (QTest::currentTestFailed())
            return shot.save(QStringLiteral("seam.png"), "PNG"), void();
    }
}

void TestWayland::inputEnds_data()
{
    VirtualInput::addEndingRows();
}

// Every command but the last leaves it flying; the last ends it with status 0.
void TestWayland::inputEnds()
{
    QFETCH(QStringList, commands);
    startSaver(m_moving);
    QTRY_VERIFY_WITH_TIMEOUT(PictureMeasures::movingFixtureCovers(m_sway.screenshot(), {QRect(QPoint(0, 0), outputSize)}), patience);
    endWith(commands);
}

void TestWayland::endWith(const QStringList &commands)
{
    VirtualInput input;
    QVERIFY(input.start(m_sway, m_input, patience));
    // The new devices give the seat a pointer and a keyboard, which the
    // saver takes up within a frame or two.
    QVERIFY(waitForFrames(3));
    for (int i = 0; i < commands.size(); ++i) {
        // Each command lands on the saver before the next: the frames after it show it was taken.
        if (i > 0)
            QVERIFY2(waitForFrames(2), qPrintable(QStringLiteral("ended after %1 of %2").arg(i).arg(commands.size())));
        QVERIFY(input.send(commands.at(i), patience));
    }
    expectEnded();
    QVERIFY(input.finish(patience));
}

// An output added while it runs is covered as one more strip. (An output
// taken away is followed by the code that follows monitors on X11; this
// sway cannot take a headless output away.)
void TestWayland::followsOutputs()
{
    startSaver(m_moving);
    const QVector<QRect> two{QRect(QPoint(0, 0), outputSize), QRect(QPoint(640, 0), outputSize)};
    QTRY_VERIFY_WITH_TIMEOUT(PictureMeasures::movingFixtureCovers(m_sway.screenshot(), two), patience);

    QVERIFY(m_sway.addOutput(QStringLiteral("HEADLESS-3"), QRect(QPoint(1280, 0), outputSize)));
    const QVector<QRect> three = two + QVector<QRect>{QRect(QPoint(1280, 0), outputSize)};
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), PictureMeasures::movingFixtureCovers(shot, three)), patience);
    // The picture cut again into three strips: the vignette is centred on
    // the middle output, and both seams join.
    const auto brightness = [&](int x) { return qGreen(shot.pixel(x, shot.height() / 2)); };
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_sway.screenshot(), qAbs(brightness(160) - brightness(1760)) <= 2
                              && brightness(160) < brightness(960)),
                             patience);
    Checks::verifySeam(shot, 640);
    Checks::verifySeam(shot, 1280);
    QVERIFY(waitForFrames(3));
    QCOMPARE(m_process->state(), QProcess::Running);
}

// The settings dialog is a normal window of the session, and its preview draws the scene.
void TestWayland::dialogDrawsPreview()
{
    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_sway.start(*m_process, {m_saver});
    QVERIFY(m_process->waitForStarted());

    QRect dialog;
    QTRY_VERIFY_WITH_TIMEOUT(!(dialog = m_sway.visibleWindow(QStringLiteral("Settings"))).isNull(), patience);

    // The scene has many colours; a dialog of plain widgets a handful.
    auto colours = [&] {
        const QImage shot = m_sway.screenshot().copy(dialog);
        QSet<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(colours() > 200, patience);
    QCOMPARE(m_process->state(), QProcess::Running);
}

// weston offers no layer shell: one full-screen window per output instead,
// and a line on stderr that says so.
void TestWayland::withoutLayerShell()
{
    WaylandServer weston(WaylandServer::Compositor::Weston);
    QVERIFY2(weston.start(outputSize), qPrintable(weston.error()));
    const QString program = weston.copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    weston.start(*m_process, {program, QStringLiteral("/s")}, {{QStringLiteral("CORVANE_RENDER_SCALE"), "1"}});
    QVERIFY(m_process->waitForStarted());

    // Over the whole output, the shell's panel included.
    QTRY_VERIFY_WITH_TIMEOUT(PictureMeasures::movingFixtureCovers(weston.screenshot(), {QRect(QPoint(0, 0), outputSize)}), patience);
    QCOMPARE(m_process->state(), QProcess::Running);
    const QStringList about = QString::fromUtf8(m_process->readAllStandardError())
                                  .split(QLatin1Char('\n'))
                                  .filter(QStringLiteral("layer shell"));
    QCOMPARE(about.size(), 1);
    QVERIFY2(about.first().contains(QLatin1String("full-screen window")), qPrintable(about.first()));
}

// sway offers the layer shell, but Qt's plugin for it is missing (a system
// that left out the package it comes in): the same fallback, with a line that
// names the plugin, and a key still ends it. The program sees a plugin folder
// of its own, through a qt.conf beside it: Qt's plugins less that one.
void TestWayland::withoutLayerShellPlugin()
{
    const QDir system(QLibraryInfo::location(QLibraryInfo::PluginsPath));
    const QString layerShellPlugin = QStringLiteral("wayland-shell-integration/liblayer-shell.so");
    if (!system.exists(layerShellPlugin))
        QSKIP("this system has no layer-shell plugin to hide");

    QDir folder(m_sway.programFolder());
    QVERIFY(folder.mkpath(QStringLiteral("bare/plugins/wayland-shell-integration")));
    folder.cd(QStringLiteral("bare"));
    const QString program = folder.filePath(QStringLiteral("corvane-moving"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_MOVING_EXECUTABLE), program));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(QStringLiteral(CORVANE_MOVING_EXECUTABLE))
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther));
    for (const QString &entry : system.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("wayland-shell-integration"))
            QVERIFY(QFile::link(system.filePath(entry), folder.filePath(QStringLiteral("plugins/") + entry)));
    }
    const QDir shells(system.filePath(QStringLiteral("wayland-shell-integration")));
    for (const QString &entry : shells.entryList(QDir::Files)) {
        const QString relative = QStringLiteral("wayland-shell-integration/") + entry;
        if (relative != layerShellPlugin)
            QVERIFY(QFile::link(shells.filePath(entry), folder.filePath(QStringLiteral("plugins/") + relative)));
    }
    QFile conf(folder.filePath(QStringLiteral("qt.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Paths]\nPlugins=" + folder.filePath(QStringLiteral("plugins")).toUtf8() + "\n");
    conf.close();

    m_process.reset(new QProcess);
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_sway.start(*m_process, {program, QStringLiteral("/s")}, {{QStringLiteral("CORVANE_RENDER_SCALE"), "1"}});
    QVERIFY(m_process->waitForStarted());
    const QVector<QRect> outputs{QRect(QPoint(0, 0), outputSize), QRect(QPoint(640, 0), outputSize)};
    QTRY_VERIFY_WITH_TIMEOUT(PictureMeasures::movingFixtureCovers(m_sway.screenshot(), outputs), patience);

    const QStringList about = QString::fromUtf8(m_process->readAllStandardError())
                                  .split(QLatin1Char('\n'))
                                  .filter(QStringLiteral("layer"));
    QCOMPARE(about.size(), 1);
    QVERIFY2(about.first().contains(QLatin1String("liblayer-shell.so"))
                 && about.first().contains(QLatin1String("full-screen window")),
             qPrintable(about.first()));

    endWith({QStringLiteral("key %1").arg(keyA)});
}

void TestWayland::embeddingNeedsX11_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("/p") << QStringList{QStringLiteral("/p"), QStringLiteral("4194310")} << QStringLiteral("the preview");
    QTest::newRow("--root") << QStringList{QStringLiteral("--root")} << QStringLiteral("the hack");
    QTest::newRow("--window-id") << QStringList{QStringLiteral("--window-id"), QStringLiteral("0x400006")}
                                 << QStringLiteral("the hack");
}

// The preview and the hack draw into X11 windows; a session without an X
// display gets one line that says so, and status 1.
void TestWayland::embeddingNeedsX11()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QProcess process;
    m_sway.start(process, QStringList{m_saver} + arguments);
    QVERIFY(process.waitForFinished(patience));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(says.toUtf8()) && lines.first().contains("no X display"), lines.first().constData());
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
