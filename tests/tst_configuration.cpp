// Configuration mode as a user meets it: the real program, started with no
// argument, driven by real key presses through an X server of the test's own,
// so that no other test's windows take the keyboard focus meanwhile.
#include "support/hosts/XWindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>

class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void leaveSavesChoice_data();
    void leaveSavesChoice();
    void ownedByHost_data();
    void ownedByHost();
    void givesOwnerBack_data();
    void givesOwnerBack();

private:
    static Window createHost(Display *display);
    static Window transientFor(Display *display, Window window);
    QString xdotool(const QStringList &arguments) const;
    bool startProgram(QProcess &corvane, const QString &program, const QStringList &arguments,
                      const QString &userConfig) const;
    QString waitForDialog(QProcess &corvane) const;
    QString openDialog(QProcess &corvane, const QTemporaryDir &install, const QTemporaryDir &userConfig,
                       const QStringList &arguments) const;

    QProcess m_xvfb;
    QString m_display;
};

void TestConfiguration::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is missing");
    // The server picks a free display number and writes it to its standard output.
    m_xvfb.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                          "-noreset"});
    QVERIFY2(m_xvfb.waitForStarted(), "Xvfb is missing");
    QTRY_VERIFY_WITH_TIMEOUT(m_xvfb.canReadLine() || m_xvfb.state() == QProcess::NotRunning, 30000);
    m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine()).trimmed();
    QVERIFY2(m_display.size() > 1, "Xvfb did not start");
}

void TestConfiguration::cleanupTestCase()
{
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
}

QString TestConfiguration::xdotool(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

bool TestConfiguration::startProgram(QProcess &corvane, const QString &program, const QStringList &arguments,
                                     const QString &userConfig) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), userConfig);
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    corvane.setProcessEnvironment(environment);
    corvane.setProcessChannelMode(QProcess::ForwardedChannels);
    corvane.start(program, arguments);
    return corvane.waitForStarted();
}

// The id of the program's visible settings dialog, or empty when it never shows.
QString TestConfiguration::waitForDialog(QProcess &corvane) const
{
    QString window;
    const QStringList search{"search", "--onlyvisible", "--pid", QString::number(corvane.processId()),
                             "--name", "^Settings$"};
    // One search a round: a search may come back empty while windows come and go.
    QElapsedTimer waited;
    waited.start();
    while ((window = xdotool(search)).isEmpty() && corvane.state() == QProcess::Running
           && waited.elapsed() < 30000)
        QTest::qWait(100);
    if (corvane.state() != QProcess::Running)
        return QString();
    return window.section(QLatin1Char('\n'), 0, 0);
}

// Starts a private copy of the program in install, so the Corvane.ini beside it
// is the caller's alone; the id of its dialog, or empty when none shows.
QString TestConfiguration::openDialog(QProcess &corvane, const QTemporaryDir &install, const QTemporaryDir &userConfig,
                                      const QStringList &arguments) const
{
    const QString program = install.filePath(QStringLiteral("Corvane.scr"));
    if (!QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), program)
        || !startProgram(corvane, program, arguments, userConfig.path()))
        return QString();
    return waitForDialog(corvane);
}

void TestConfiguration::leaveSavesChoice_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("saved");

    const QByteArray others = "Extra=kept\n\n[Other]\nkeep=yes\n";
    // The texture list has the keyboard focus when the dialog opens. Return
    // presses the default button, OK.
    QTest::newRow("two down, Escape") << "[General]\nTexture=1\n" + others
                                      << QStringList{"Down", "Down", "Escape"} << 3;
    QTest::newRow("two up, OK") << "[General]\nTexture=4\n" + others
                                << QStringList{"Up", "Up", "Return"} << 2;
    QTest::newRow("last item, OK, no file at first") << QByteArray()
                                                     << QStringList{"End", "Return"} << 5;
    QTest::newRow("there and back, Escape") << "[General]\nTexture=2\n" + others
                                            << QStringList{"Down", "Up", "Up", "Escape"} << 1;
}

void TestConfiguration::leaveSavesChoice()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, keys);
    QFETCH(int, saved);

    QTemporaryDir install;
    QTemporaryDir userConfig;
    QVERIFY(install.isValid() && userConfig.isValid());
    const QString iniPath = install.filePath(QStringLiteral("Corvane.ini"));
    if (!ini.isNull()) {
        QFile file(iniPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }

    QProcess corvane;
    const QString window = openDialog(corvane, install, userConfig, QStringList());
    QVERIFY2(!window.isEmpty(), "the dialog did not show");
    xdotool({"windowfocus", "--sync", window});

    // Pressed one at a time so each reaches the program in order.
    for (const QString &key : qAsConst(keys))
        xdotool({"key", "--delay", "50", key});

    const bool ended = corvane.waitForFinished(30000);
    if (!ended) {
        corvane.kill();
        corvane.waitForFinished();
    }
    QVERIFY2(ended, "the dialog did not close");
    QCOMPARE(corvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvane.exitCode(), 0);

    QVERIFY(QFile::exists(iniPath));
    QSettings written(iniPath, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("Texture")).toString(), QString::number(saved));
    if (!ini.isNull()) {
        QCOMPARE(written.value(QStringLiteral("Extra")).toString(), QStringLiteral("kept"));
        QCOMPARE(written.value(QStringLiteral("Other/keep")).toString(), QStringLiteral("yes"));
    }
    // Nothing went to the per-user folder while the program's own folder was writable.
    QVERIFY(QDir(userConfig.path()).isEmpty());
}

void TestConfiguration::ownedByHost_data()
{
    // %1: a live host window's id in decimal, %2 in hex, %3: a closed window's id.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("owned");

    QTest::newRow("/c:live window") << QStringList{"/c:%1"} << true;
    QTest::newRow("/c:live window in hex") << QStringList{"/c:%2"} << true;
    QTest::newRow("/c:closed window") << QStringList{"/c:%3"} << false;
    // The host is there, and named right after the bad handle: only the text after the colon counts.
    QTest::newRow("/c:0") << QStringList{"/c:0", "%1"} << false;
    QTest::newRow("/c:text") << QStringList{"/c:window%1"} << false;
    QTest::newRow("/c:id and text") << QStringList{"/c:%1window"} << false;
    QTest::newRow("/c: nothing") << QStringList{"/c:", "%1"} << false;
}

// A settings page passes its own window as "/c:HANDLE": the dialog stays above
// it as its transient; with any bad handle it opens on its own, even with a
// live window beside it for a careless reading to pick up.
void TestConfiguration::ownedByHost()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, owned);

    Display *display = XOpenDisplay(m_display.toLatin1().constData());
    QVERIFY(display);
    const Window host = createHost(display);
    const Window closed = createHost(display);
    XDestroyWindow(display, closed);
    XSync(display, False);
    for (QString &argument : arguments) {
        argument.replace(QLatin1String("%1"), QString::number(host))
            .replace(QLatin1String("%2"), QStringLiteral("0x") + QString::number(host, 16))
            .replace(QLatin1String("%3"), QString::number(closed));
    }

    QTemporaryDir install;
    QTemporaryDir userConfig;
    QVERIFY(install.isValid() && userConfig.isValid());
    QProcess corvane;
    const QString window = openDialog(corvane, install, userConfig, arguments);
    QVERIFY2(!window.isEmpty(), "the dialog did not show");

    // Qt makes an unowned dialog transient for its own leader window: only the host counts.
    // The owner is set just after the dialog maps, before the program's event
    // loop runs: once the preview shows the scene, it would have been set.
    const auto ownedByHost = [&] { return transientFor(display, Window(window.toULong())) == host; };
    bool hostOwns = false;
    if (owned) {
        QTRY_VERIFY_WITH_TIMEOUT((hostOwns = ownedByHost()), 5000);
    } else {
        const XWindows windows(m_display);
        QTRY_VERIFY_WITH_TIMEOUT(colourCount(windows.grab(window.toULong())) > 16, 30000);
        hostOwns = ownedByHost();
    }

    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "Escape"});
    const bool ended = corvane.waitForFinished(30000);
    if (!ended) {
        corvane.kill();
        corvane.waitForFinished();
    }
    XDestroyWindow(display, host);
    XCloseDisplay(display);
    QVERIFY2(ended, "the dialog did not close");
    QCOMPARE(corvane.exitCode(), 0);
    QCOMPARE(hostOwns, owned);
}

void TestConfiguration::givesOwnerBack_data()
{
    QTest::addColumn<int>("signal"); // 0: Escape closes the dialog

    QTest::newRow("dialog closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// However the program ends, the window it was modal to gets the input focus
// back and stays without a modal dialog of ours. Without that hand-back the
// focus falls to the root window as our dialog goes.
void TestConfiguration::givesOwnerBack()
{
    QFETCH(int, signal);

    Display *display = XOpenDisplay(m_display.toLatin1().constData());
    QVERIFY(display);
    const Window host = createHost(display);

    QTemporaryDir install;
    QTemporaryDir userConfig;
    QVERIFY(install.isValid() && userConfig.isValid());
    QProcess corvane;
    const QString window = openDialog(corvane, install, userConfig, {QStringLiteral("/c:") + QString::number(host)});
    QVERIFY2(!window.isEmpty(), "the dialog did not show");
    QTRY_COMPARE_WITH_TIMEOUT(transientFor(display, Window(window.toULong())), host, 5000);
    xdotool({"windowfocus", "--sync", window});
    QCOMPARE(xdotool({"getwindowfocus"}), window);

    if (signal == 0)
        xdotool({"key", "Escape"});
    else
        QCOMPARE(::kill(pid_t(corvane.processId()), signal), 0);
    const bool ended = corvane.waitForFinished(30000);
    if (!ended) {
        corvane.kill();
        corvane.waitForFinished();
    }
    const QString focus = xdotool({"getwindowfocus"});
    XDestroyWindow(display, host);
    XCloseDisplay(display);
    QVERIFY2(ended, "the program did not end");
    QCOMPARE(corvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvane.exitCode(), 0);
    QCOMPARE(focus, QString::number(host));
}

Window TestConfiguration::createHost(Display *display)
{
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 150, 0, 0, 0);
    XMapWindow(display, host);
    XSync(display, False);
    return host;
}

Window TestConfiguration::transientFor(Display *display, Window window)
{
    Window owner = 0;
    XGetTransientForHint(display, window, &owner);
    return owner;
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
