// The program as a screen saver daemon's hack on X11: real processes with the
// daemon's arguments, drawing into real X windows of another program, on a
// display of the test's own.

#include "support/pictures/FrameReports.h"
#include "support/pictures/PictureMeasures.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Small: the software renderer pays per pixel.
const QRect hostRect(30, 40, 200, 150);
const QSize grownSize(260, 190);
const int drawDeadline = 20000;

QString hex(XWindowId window)
{
    return QStringLiteral("0x") + QString::number(window, 16);
}

// Near-white: the frame-rate text; the still picture never comes close.
int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235;
        }
    return count;
}

} // namespace

class TestHack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fillsAndFollowsHost_data();
    void fillsAndFollowsHost();
    void endsOnSignal_data();
    void endsOnSignal();
    void drawsOnRootWindowBelowOthers();
    void ownWindowIgnoresInput();
    void rejectsBadStarts();
    void textureOverridesSettingsForTheRun();
    void showsFrameRate();

private:
    // scaleOne: drawn at scale 1 whatever the frames cost, for pictures compared exactly.
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments,
                                    const QString &daemonWindow = QString(), bool scaleOne = false);
    XWindowId waitForChild(XWindowId host);
    XWindowId waitForTopLevel(qint64 pid);
    QString copyProgram(const QString &from, const QString &folder);
    void sendInput();
    void expectCleanEnd(QProcess &process, int milliseconds);

    XServer m_server;
    std::unique_ptr<XWindows> m_windows;
    QTemporaryDir m_dir;
    QString m_program;
};

void TestHack::initTestCase()
{
    // A server of our own: windows of tests running beside us cannot cover ours.
    QVERIFY(m_server.startXvfb({QStringLiteral("640x480x24")}));
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());
    QVERIFY(m_dir.isValid());
    // Named as installed for the daemon; a private folder keeps Corvane.ini ours.
    m_program = copyProgram(QStringLiteral(CORVANE_EXECUTABLE), QStringLiteral("program"));
    QVERIFY(!m_program.isEmpty());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString TestHack::copyProgram(const QString &from, const QString &folder)
{
    const QString dir = m_dir.filePath(folder);
    const QString to = dir + QStringLiteral("/corvane");
    if (!QDir().mkpath(dir) || !QFile::copy(from, to))
        return QString();
    return to;
}

std::unique_ptr<QProcess> TestHack::start(const QString &program, const QStringList &arguments,
                                          const QString &daemonWindow, bool scaleOne)
{
    QProcessEnvironment environment = m_server.environment();
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    if (!daemonWindow.isNull())
        environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), daemonWindow);
    // Settings beside the program only, and no warning about a missing runtime folder.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    if (scaleOne)
        environment.insert(QStringLiteral("CORVANE_RENDER_SCALE"), QStringLiteral("1"));
    // A line a second on stderr, right after a frame is presented.
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    std::unique_ptr<QProcess> process(new QProcess);
    process->setProcessEnvironment(environment);
    process->start(program, arguments);
    process->waitForStarted(5000);
    return process;
}

// 0 when none shows in time.
XWindowId TestHack::waitForChild(XWindowId host)
{
    QElapsedTimer waited;
    waited.start();
    XWindowId child = 0;
    while (!(child = m_windows->shownChild(host)) && waited.elapsed() < drawDeadline)
        QTest::qWait(50);
    return child;
}

// 0 when none shows in time.
XWindowId TestHack::waitForTopLevel(qint64 pid)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < drawDeadline) {
        for (XWindowId window : m_windows->children(m_windows->root()))
            if (m_windows->isShown(window) && m_windows->ownerPid(window) == pid)
                return window;
        QTest::qWait(50);
    }
    return 0;
}

void TestHack::expectCleanEnd(QProcess &process, int milliseconds)
{
    QVERIFY2(process.waitForFinished(milliseconds), "still running");
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(process.exitCode() == 0, errors.constData());
}

void TestHack::sendInput()
{
    QStringList input{QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")};
    // More moves than the full-screen saver tolerates.
    for (int step = 1; step <= 15; ++step)
        input << QStringLiteral("mousemove") << QString::number(100 + step * 9) << QString::number(100 + step * 6);
    input << QStringLiteral("click") << QStringLiteral("1") << QStringLiteral("key") << QStringLiteral("a")
          << QStringLiteral("Escape") << QStringLiteral("Return");
    QCOMPARE(m_server.run(QStringLiteral("xdotool"), input), 0);
}

void TestHack::fillsAndFollowsHost_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1: the host window's id in decimal, %2 in hex
    QTest::addColumn<QString>("daemonWindow");

    QTest::newRow("--window-id decimal") << QStringList{"--window-id", "%1"} << QString();
    QTest::newRow("-window-id hex") << QStringList{"-window-id", "%2"} << QString();
    QTest::newRow("--root, daemon's window in hex") << QStringList{"--root"} << "%2";
    QTest::newRow("-root, daemon's window in decimal") << QStringList{"-root"} << "%1";
}

void TestHack::fillsAndFollowsHost()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, daemonWindow);

    const XWindowId host = m_windows->create(hostRect);
    const auto withHost = [&](QString text) {
        return text.replace(QLatin1String("%1"), QString::number(host)).replace(QLatin1String("%2"), hex(host));
    };
    for (QString &argument : arguments)
        argument = withHost(argument);
    if (!daemonWindow.isNull())
        daemonWindow = withHost(daemonWindow);
    auto hack = start(m_program, arguments, daemonWindow);

    const XWindowId child = waitForChild(host);
    QVERIFY(child);
    QCOMPARE(m_windows->children(host).size(), size_t(1));
    QCOMPARE(m_windows->geometry(child), QRect(QPoint(0, 0), hostRect.size()));
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(child)) > 16, drawDeadline);

    // The daemon's windows change size with the screen.
    m_windows->resize(host, grownSize);
    QTRY_COMPARE_WITH_TIMEOUT(m_windows->geometry(child), QRect(QPoint(0, 0), grownSize), 5000);
    const QRect grownPart(hostRect.width(), hostRect.height(), grownSize.width() - hostRect.width(),
                          grownSize.height() - hostRect.height());
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(child).copy(grownPart)) > 16, drawDeadline);
    QCOMPARE(hack->state(), QProcess::Running);

    // Right after the hack reports a frame presented, not in the middle of a
    // swap: destroying a window mid-swap can crash the software renderer, a
    // fault of the driver that no program can guard against. A daemon ends
    // its window at any moment.
    QVERIFY(FrameReports::secondsReported(*hack, 1));
    m_windows->destroy(host);
    expectCleanEnd(*hack, 5000);
}

void TestHack::endsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestHack::endsOnSignal()
{
    QFETCH(int, signal);

    const XWindowId host = m_windows->create(hostRect);
    auto hack = start(m_program, {QStringLiteral("--root")}, hex(host));
    const XWindowId child = waitForChild(host);
    QVERIFY(child);
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(child)) > 16, drawDeadline);

    QCOMPARE(::kill(pid_t(hack->processId()), signal), 0);
    expectCleanEnd(*hack, 3000);
    QCOMPARE(m_windows->shownChild(host), XWindowId(0));
    m_windows->destroy(host);
}

// Without the daemon's window, --root draws on the whole root window, as a
// background: other windows stay above it, and input does not end it.
void TestHack::drawsOnRootWindowBelowOthers()
{
    const XWindowId other = m_windows->create(QRect(400, 300, 120, 90));
    auto hack = start(m_program, {QStringLiteral("--root")});
    const XWindowId ours = waitForTopLevel(hack->processId());
    QVERIFY(ours);
    QCOMPARE(m_windows->geometry(ours), QRect(0, 0, 640, 480));
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(ours)) > 16, drawDeadline);

    // Children of the root come bottom first.
    const std::vector<XWindowId> stack = m_windows->children(m_windows->root());
    const auto place = [&](XWindowId window) { return std::find(stack.begin(), stack.end(), window); };
    QVERIFY(place(ours) != stack.end());
    QVERIFY2(place(ours) < place(other), "the root picture covers another window");

    sendInput();
    QVERIFY(FrameReports::secondsReported(*hack, 2));
    QCOMPARE(hack->state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(hack->processId()), SIGTERM), 0);
    expectCleanEnd(*hack, 3000);
    m_windows->destroy(other);
}

void TestHack::ownWindowIgnoresInput()
{
    auto hack = start(m_program, {QStringLiteral("--window")});
    const XWindowId ours = waitForTopLevel(hack->processId());
    QVERIFY(ours);
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(ours)) > 16, drawDeadline);
    const QRect frame = m_windows->geometry(ours);
    QVERIFY2(frame.width() < 640 || frame.height() < 480, "a window of its own is not the whole screen");

    sendInput();
    QVERIFY(FrameReports::secondsReported(*hack, 2));
    QCOMPARE(hack->state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(hack->processId()), SIGTERM), 0);
    expectCleanEnd(*hack, 3000);
}

// Every start that cannot draw ends at once with one line on stderr. All run
// at once to keep the wait to one bound.
void TestHack::rejectsBadStarts()
{
    const XWindowId gone = m_windows->create(hostRect);
    m_windows->destroy(gone);
    const XWindowId live = m_windows->create(hostRect);
    // An X id shifted above 32 bits names no window; cut to 32 bits it would.
    const QString wide = QString::number((quint64(1) << 32) + live);

    struct Case
    {
        const char *name;
        QStringList arguments;
        QString daemonWindow;
        QString shown; // part of the message
    };
    const std::vector<Case> cases = {
        {"texture out of range", {"--root", "--texture", "6"}, hex(live), "\"6\""},
        {"missing value", {"--window-id", QString::number(live), "--texture"}, {}, "--texture"},
        {"unknown option", {"--frobnicate"}, {}, "--frobnicate"},
        {"window id 0", {"--window-id", "0"}, {}, "--window-id: \"0\" is not a window id"},
        {"vanished window", {"--window-id", hex(gone)}, {}, "no window " + hex(gone)},
        {"window id above 32 bits", {"--window-id", wide}, {}, "no window"},
        {"daemon's window not a number", {"--root"}, "window7", "XSCREENSAVER_WINDOW: \"window7\""},
        {"daemon's window 0", {"--root"}, "0", "XSCREENSAVER_WINDOW: \"0\" is not a window id"},
        {"daemon's window vanished", {"--root"}, QString::number(gone), "no window " + hex(gone)},
    };
    std::vector<std::unique_ptr<QProcess>> hacks;
    for (const Case &c : cases)
        hacks.push_back(start(m_program, c.arguments, c.daemonWindow));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        QProcess &hack = *hacks[i];
        const QByteArray name = cases[i].name;
        QVERIFY2(hack.waitForFinished(15000), (name + " still runs").constData());
        const QString errors = QString::fromLocal8Bit(hack.readAllStandardError());
        const QByteArray report = name + ": " + errors.toLocal8Bit();
        QVERIFY2(hack.exitStatus() == QProcess::NormalExit && hack.exitCode() != 0, report.constData());
        QVERIFY2(errors.startsWith(QStringLiteral("Corvane: ")), report.constData());
        QVERIFY2(errors.endsWith(QLatin1Char('\n')) && errors.count(QLatin1Char('\n')) == 1, report.constData());
        QVERIFY2(errors.contains(cases[i].shown), report.constData());
    }
    QVERIFY2(m_windows->children(live).empty(), "a rejected start drew into a window");
    m_windows->destroy(live);
}

// A shader that shows the terrain texture: the settings file says Lichen, the
// option Soil; the file stays as it was.
void TestHack::textureOverridesSettingsForTheRun()
{
    const QString program = copyProgram(QStringLiteral(CORVANE_TEXTURE_EXECUTABLE), QStringLiteral("texture"));
    QVERIFY(!program.isEmpty());
    const QString ini = QFileInfo(program).absolutePath() + QStringLiteral("/Corvane.ini");
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Texture"), 1);
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const XWindowId fromSettings = m_windows->create(hostRect);
    const XWindowId fromOption = m_windows->create(hostRect.translated(240, 0));
    auto plain = start(program, {QStringLiteral("--window-id"), QString::number(fromSettings)});
    auto overridden = start(program, {QStringLiteral("--window-id"), QString::number(fromOption),
                                      QStringLiteral("--texture"), QStringLiteral("4")});
    const XWindowId plainChild = waitForChild(fromSettings);
    QVERIFY(plainChild);
    const XWindowId overriddenChild = waitForChild(fromOption);
    QVERIFY(overriddenChild);
    QTRY_COMPARE_WITH_TIMEOUT(PictureMeasures::nearestTexture(m_windows->grab(plainChild)), 1, drawDeadline);
    QTRY_COMPARE_WITH_TIMEOUT(PictureMeasures::nearestTexture(m_windows->grab(overriddenChild)), 4, drawDeadline);

    m_windows->destroy(fromSettings);
    m_windows->destroy(fromOption);
    expectCleanEnd(*plain, 5000);
    expectCleanEnd(*overridden, 5000);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("config/Corvane/Corvane.ini"))));
}

// A still picture with and without --fps: the frame rate shows in white at
// the bottom left, and every frame still draws the picture around it.
void TestHack::showsFrameRate()
{
    const QString program = copyProgram(QStringLiteral(CORVANE_PICTURE_EXECUTABLE), QStringLiteral("picture"));
    QVERIFY(!program.isEmpty());
    const XWindowId withRate = m_windows->create(hostRect);
    const XWindowId without = m_windows->create(hostRect.translated(240, 0));
    // Two processes under the same load may pick different scales; the pictures are compared exactly.
    auto counting = start(program, {QStringLiteral("--window-id"), QString::number(withRate),
                                    QStringLiteral("--fps")}, QString(), true);
    auto plain = start(program, {QStringLiteral("--window-id"), QString::number(without)}, QString(), true);
    const XWindowId countingChild = waitForChild(withRate);
    QVERIFY(countingChild);
    const XWindowId plainChild = waitForChild(without);
    QVERIFY(plainChild);
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(plainChild)) > 16, drawDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(whitePixels(m_windows->grab(countingChild)) > 10, drawDeadline);
    // Frames after the first overlay: the scene's own drawing state is back,
    // and the picture above the figure is the plain one.
    const QRect above(0, 0, hostRect.width(), hostRect.height() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->grab(countingChild).copy(above) == m_windows->grab(plainChild).copy(above),
                             drawDeadline);

    const QImage counted = m_windows->grab(countingChild);
    const QImage picture = m_windows->grab(plainChild);
    const QRect corner(0, hostRect.height() / 2, hostRect.width() / 2, hostRect.height() / 2);
    QVERIFY(whitePixels(counted.copy(corner)) > 10);
    QCOMPARE(whitePixels(counted) - whitePixels(counted.copy(corner)), 0);
    QCOMPARE(whitePixels(picture), 0);
    QCOMPARE(counted.copy(above), picture.copy(above));

    m_windows->destroy(withRate);
    m_windows->destroy(without);
    expectCleanEnd(*counting, 5000);
    expectCleanEnd(*plain, 5000);
}

QTEST_GUILESS_MAIN(TestHack)
#include "tst_hack.moc"
