// Preview mode as a host sees it: the real program started with /p and a real
// X window's id, watched from the X server on a display of the test's own.

#include "platform/host/HostWindow.h"
#include "support/pictures/FrameReports.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QtTest>

#include <X11/Xlib.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Small: the software renderer pays per pixel.
const int hostWidth = 200;
const int hostHeight = 150;
const int hostX = 30;
const int hostY = 40;

// The program waits up to 5 s for a missing host, then quits at its next
// timer tick; this leaves room for start-up on a busy machine.
const int giveUpDeadline = 20000;

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void parsesHandles_data();
    void parsesHandles();
    void fillsHostWithScene();
    void ignoresInput();
    void endsWithoutHost();

private:
    Window createHost(int width, int height);
    void startPreview(QProcess &process, const QStringList &arguments);
    void destroyHostAndExpectExit(Window host, QProcess &process);

    XServer m_server;
    std::unique_ptr<XWindows> m_windows; // windows as the server sees them
    Display *m_display = nullptr;        // input to and from the preview
    QTemporaryDir m_dir;
    QString m_program;
};

void TestPreview::initTestCase()
{
    // A server of our own: windows of tests running beside us cannot cover the host.
    QVERIFY(m_server.startXvfb({QStringLiteral("640x480x24")}));
    m_windows.reset(new XWindows(m_server.display()));
    QVERIFY(m_windows->isOpen());
    m_display = XOpenDisplay(m_server.display().toLatin1().constData());
    QVERIFY(m_display);

    // A private copy, so Corvane.ini and Corvane.log beside it are ours alone.
    QVERIFY(m_dir.isValid());
    m_program = m_dir.filePath(QStringLiteral("Corvane.scr"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), m_program));
}

void TestPreview::cleanupTestCase()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void TestPreview::parsesHandles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("handle");

    QTest::newRow("X window id") << "4194310" << quint64(4194310);
    QTest::newRow("32-bit maximum") << "4294967295" << quint64(4294967295ull);
    QTest::newRow("above 32 bits") << "4294967296" << quint64(4294967296ull);
    QTest::newRow("all 64 bits") << "18446744073709551615" << quint64(18446744073709551615ull);
    QTest::newRow("beyond 64 bits") << "18446744073709551616" << quint64(0);
    QTest::newRow("hexadecimal") << "0x10" << quint64(16);
    QTest::newRow("upper-case hexadecimal") << "0X3C00005" << quint64(0x3c00005);
    QTest::newRow("all 64 bits in hex") << "0xffffffffffffffff" << quint64(18446744073709551615ull);
    QTest::newRow("beyond 64 bits in hex") << "0x10000000000000000" << quint64(0);
    QTest::newRow("bare 0x") << "0x" << quint64(0);
    QTest::newRow("hex digits without 0x") << "3c00005" << quint64(0);
    QTest::newRow("white space") << " 42\t" << quint64(0);
    QTest::newRow("plus sign") << "+42" << quint64(0);
    QTest::newRow("zero") << "0" << quint64(0);
    QTest::newRow("empty") << "" << quint64(0);
    QTest::newRow("text") << "window" << quint64(0);
    QTest::newRow("trailing text") << "12ab" << quint64(0);
    QTest::newRow("negative") << "-1" << quint64(0);
}

// The one reading of a handle that /p, /c:, --window-id and the daemon's
// variable share; the Windows side is tested with the same table.
void TestPreview::parsesHandles()
{
    QFETCH(QString, text);
    QFETCH(quint64, handle);
    QCOMPARE(quint64(HostWindow::parseHandle(text.toStdString())), handle);
    // WId carries the parsed value unshortened.
    QCOMPARE(quint64(WId(HostWindow::parseHandle(text.toStdString()))), handle);
}

void TestPreview::fillsHostWithScene()
{
    const Window host = createHost(hostWidth, hostHeight);
    QProcess preview;
    startPreview(preview, {QStringLiteral("/p"), QString::number(host)});

    QTRY_VERIFY_WITH_TIMEOUT(m_windows->shownChild(host) != 0, 15000);
    const Window child = m_windows->shownChild(host);
    QCOMPARE(m_windows->children(host).size(), size_t(1));
    QCOMPARE(m_windows->geometry(child), QRect(0, 0, hostWidth, hostHeight));
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_windows->grab(child)) > 16, 15000);

    // The size is taken once.
    m_windows->resize(host, QSize(hostWidth + 60, hostHeight + 40));
    QVERIFY(FrameReports::secondsReported(preview, 2));
    QCOMPARE(m_windows->geometry(child), QRect(0, 0, hostWidth, hostHeight));
    QCOMPARE(preview.state(), QProcess::Running);

    destroyHostAndExpectExit(host, preview);
}

void TestPreview::ignoresInput()
{
    const Window host = createHost(hostWidth, hostHeight);
    QProcess preview;
    startPreview(preview, {QStringLiteral("/p"), QString::number(host)});
    QTRY_VERIFY_WITH_TIMEOUT(m_windows->shownChild(host) != 0, 15000);
    const Window child = m_windows->shownChild(host);

    // Watch keys arrive at the preview's window, so a pass means they were ignored.
    // Pointer events go to the toolkit alone (XInput 2 takes them first), so
    // for those the pointer is shown to be over the window instead.
    XSelectInput(m_display, child, KeyPressMask);
    XSetInputFocus(m_display, child, RevertToParent, CurrentTime);
    XSync(m_display, False);

    QStringList input{QStringLiteral("mousemove"), QString::number(hostX + 20),
                      QString::number(hostY + 20)};
    // More moves than the full-screen saver tolerates.
    for (int step = 1; step <= 15; ++step)
        input << QStringLiteral("mousemove") << QString::number(hostX + 20 + step * 8)
              << QString::number(hostY + 20 + step * 5);
    input << QStringLiteral("click") << QStringLiteral("1") << QStringLiteral("click")
          << QStringLiteral("3") << QStringLiteral("key") << QStringLiteral("a")
          << QStringLiteral("space") << QStringLiteral("Escape") << QStringLiteral("Return");
    QVERIFY2(m_server.run(QStringLiteral("xdotool"), input) == 0,
             "xdotool failed; did the preview go away?");

    XSync(m_display, False);
    XEvent event;
    int keys = 0;
    while (XCheckWindowEvent(m_display, child, KeyPressMask, &event))
        ++keys;
    QCOMPARE(keys, 4);
    Window root = 0;
    Window below = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int buttons = 0;
    QVERIFY(XQueryPointer(m_display, child, &root, &below, &rootX, &rootY, &x, &y, &buttons));
    QVERIFY(QRect(0, 0, hostWidth, hostHeight).contains(x, y));

    // Many ticks of its timers later, still there.
    QVERIFY(FrameReports::secondsReported(preview, 2));
    QCOMPARE(preview.state(), QProcess::Running);
    QCOMPARE(m_windows->shownChild(host), child);

    destroyHostAndExpectExit(host, preview);
}

// Hosts that never appear: each run gives up by itself, shows nothing and ends
// with status 0. All run at once to keep the wait to one bound.
void TestPreview::endsWithoutHost()
{
    const Window gone = createHost(hostWidth, hostHeight);
    m_windows->destroy(gone);
    // An X id shifted above 32 bits names no window; cut to 32 bits it would.
    const Window live = createHost(hostWidth, hostHeight);
    const quint64 wide = (quint64(1) << 32) + live;

    struct Case
    {
        const char *name;
        QStringList arguments;
    };
    const std::vector<Case> cases = {
        {"handle 0", {QStringLiteral("/p"), QStringLiteral("0")}},
        {"text", {QStringLiteral("/p"), QStringLiteral("window")}},
        {"destroyed window", {QStringLiteral("/p"), QString::number(gone)}},
        {"no handle", {QStringLiteral("/p")}},
        {"handle above 32 bits", {QStringLiteral("/p"), QString::number(wide)}},
    };
    std::vector<std::unique_ptr<QProcess>> previews;
    std::set<qint64> pids;
    for (const Case &c : cases) {
        previews.emplace_back(new QProcess);
        startPreview(*previews.back(), c.arguments);
        pids.insert(previews.back()->processId());
    }

    QElapsedTimer waited;
    waited.start();
    auto running = [&] {
        for (const auto &preview : previews)
            if (preview->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    while (running() && waited.elapsed() < giveUpDeadline) {
        for (XWindowId window : m_windows->children(m_windows->root()))
            QVERIFY2(!(m_windows->isShown(window) && pids.count(m_windows->ownerPid(window))),
                     "a preview showed a window");
        QVERIFY2(m_windows->children(live).empty(), "the 64-bit handle was cut to 32 bits");
        QTest::qWait(100);
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        QProcess &preview = *previews[i];
        const QByteArray name = cases[i].name;
        QVERIFY2(preview.state() == QProcess::NotRunning || preview.waitForFinished(1000),
                 (name + " still runs").constData());
        const QByteArray output = name + ": " + preview.readAllStandardError();
        QVERIFY2(preview.exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(preview.exitCode() == 0, output.constData());
    }
    m_windows->destroy(live);
}

Window TestPreview::createHost(int width, int height)
{
    return m_windows->create(QRect(hostX, hostY, width, height));
}

void TestPreview::startPreview(QProcess &process, const QStringList &arguments)
{
    QProcessEnvironment environment = m_server.environment();
    // A line a second on stderr while frames are presented.
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(m_program, arguments);
    QVERIFY(process.waitForStarted(5000));
}

void TestPreview::destroyHostAndExpectExit(Window host, QProcess &process)
{
    m_windows->destroy(host);
    QVERIFY2(process.waitForFinished(10000), "still running after its host went");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPreview)
#include "tst_preview.moc"
