// The install as a user of XScreenSaver gets it: the files it lays out, the
// hack's description read as the daemon's settings read it, the desktop entry,
// and Debian's real daemon running the installed hack on two X screens.

#include "core/command/Command.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QtTest>

#include <csignal>
#include <set>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The daemon refuses to run hacks as root.
const uid_t nobody = 65534;

struct ProcessInfo
{
    pid_t pid;
    pid_t parent;
    pid_t session;
    char state;
    QString program; // empty once the process is a zombie
};

QList<ProcessInfo> processes()
{
    QList<ProcessInfo> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (name) state parent group session ...; the name may hold anything.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 4)
            continue;
        result.append({pid, pid_t(fields[1].toInt()), pid_t(fields[3].toInt()), fields[0].at(0),
                       QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()});
    }
    return result;
}

QStringList installedFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(root.size());
    files.sort();
    return files;
}

// Every option of the hack's description, as the settings dialog would add it.
struct Description
{
    QString name;
    bool gl = false;
    QString command;
    QStringList optionArguments; // one entry per choice; empty for the default choice
    QString error;
};

Description readDescription(const QString &path)
{
    Description description;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        description.error = QStringLiteral("cannot open");
        return description;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("screensaver")) {
            description.name = attributes.value(QLatin1String("name")).toString();
            description.gl = attributes.value(QLatin1String("gl")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("command")) {
            description.command = attributes.value(QLatin1String("arg")).toString();
        } else if (xml.name() == QLatin1String("option") || xml.name() == QLatin1String("boolean")) {
            description.optionArguments << attributes.value(QLatin1String("arg-set")).toString();
        } else if (xml.name() == QLatin1String("number")) {
            description.error = QStringLiteral("unexpected number option");
        }
    }
    if (xml.hasError())
        description.error = xml.errorString();
    return description;
}

// The keys of a desktop entry; empty when it cannot be read.
QMap<QString, QString> desktopKeys(const QString &path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return keys;
}

} // namespace

class TestXScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void laysOutFiles_data();
    void laysOutFiles();
    void userInstallSkipsDaemonFolders();
    void descriptionOptionsAreFlags();
    void desktopEntryOpensSettings();
    void autostartEntryStartsItsMode_data();
    void autostartEntryStartsItsMode();
    void daemonRunsTheHack();

private:
    bool install(const QString &prefix, const QString &stage);
    // The screen savers' entry validates and runs the given program, as the hack.
    void verifyScreenSaverEntry(const QString &entry, const QString &program);
    QStringList asUser(const QStringList &command) const;
    QList<ProcessInfo> liveHacks() const;
    QString daemonLog() const;
    int screenColours(int screen, QImage *shot = nullptr) const;
    void stopDaemon();
    void reapOrphans();

    XServer m_server;
    QTemporaryDir m_dir;
    QString m_stage;
    QString m_program;
    QString m_hack;
    QProcess m_daemon;
    pid_t m_session = 0;
};

void TestXScreenSaver::initTestCase()
{
    // Hacks the daemon leaves behind come to us, so none stays a zombie.
    QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    QVERIFY(m_dir.isValid());
    // The daemon's user must reach the staged files.
    QCOMPARE(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    m_stage = m_dir.filePath(QStringLiteral("stage"));
    QVERIFY(install(QStringLiteral("/usr"), m_stage));
    m_program = m_stage + QStringLiteral("/usr/bin/Corvane.scr");
    m_hack = m_stage + QStringLiteral("/usr/libexec/xscreensaver/corvane");
    // Two X screens: the daemon makes a window on each and runs a hack in each.
    QVERIFY(m_server.startXvfb({QStringLiteral("320x240x24"), QStringLiteral("240x160x24")}));
}

void TestXScreenSaver::cleanupTestCase()
{
    stopDaemon();
}

bool TestXScreenSaver::install(const QString &prefix, const QString &stage)
{
    QProcess cmake;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage);
    cmake.setProcessEnvironment(environment);
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(CORVANE_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR), QStringLiteral("--prefix"), prefix});
    const bool done = cmake.waitForFinished(60000) && cmake.exitStatus() == QProcess::NormalExit
        && cmake.exitCode() == 0;
    if (!done)
        qWarning("%s", cmake.readAll().constData());
    return done;
}

void TestXScreenSaver::laysOutFiles_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("/usr") << "/usr";
    QTest::newRow("/usr/local") << "/usr/local";
}

void TestXScreenSaver::laysOutFiles()
{
    QFETCH(QString, prefix);
    const QString stage = m_dir.filePath(QStringLiteral("layout") + QString(prefix).replace('/', '-'));
    QVERIFY(install(prefix, stage));

    // The daemon's folders stay where Debian's daemon looks, whatever the prefix.
    const QStringList expected{
        prefix + "/bin/Corvane.scr",
        prefix + "/share/applications/corvane-on-idle.desktop",
        prefix + "/share/applications/corvane-wallpaper.desktop",
        prefix + "/share/applications/corvane.desktop",
        prefix + "/share/applications/screensavers/corvane.desktop",
        prefix + "/share/icons/hicolor/256x256/apps/corvane.png",
        prefix + "/share/man/man6/Corvane.scr.6",
        prefix + "/share/metainfo/example.corvane.Corvane.metainfo.xml",
        "/usr/libexec/xscreensaver/corvane",
        "/usr/share/xscreensaver/config/corvane.xml",
    };
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(installedFiles(stage), sorted);

    const QFileInfo program(stage + prefix + "/bin/Corvane.scr");
    QVERIFY(program.isExecutable());
    const QFileInfo hack(stage + "/usr/libexec/xscreensaver/corvane");
    QVERIFY(hack.isSymLink());
    // Relative, so it holds in the staging folder and after the move to the real one.
    char target[4096] = {};
    QVERIFY(::readlink(QFile::encodeName(hack.filePath()).constData(), target, sizeof target - 1) > 0);
    QVERIFY2(QFileInfo(QFile::decodeName(target)).isRelative(), target);
    QCOMPARE(hack.canonicalFilePath(), program.canonicalFilePath());
    QCOMPARE(QImage(stage + prefix + "/share/icons/hicolor/256x256/apps/corvane.png").size(), QSize(256, 256));
    // MATE's screen saver runs the hack from its system folder.
    verifyScreenSaverEntry(stage + prefix + "/share/applications/screensavers/corvane.desktop",
                           "/usr/libexec/xscreensaver/corvane");
}

void TestXScreenSaver::verifyScreenSaverEntry(const QString &entry, const QString &program)
{
    QCOMPARE(m_server.run(QStringLiteral("desktop-file-validate"), {entry}), 0);
    const QMap<QString, QString> keys = desktopKeys(entry);
    QCOMPARE(keys.value(QStringLiteral("Exec")), program + QStringLiteral(" --root"));
    QCOMPARE(keys.value(QStringLiteral("TryExec")), program);
    QCOMPARE(keys.value(QStringLiteral("Categories")), QStringLiteral("Screensaver;"));
    QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("corvane"));
    QVERIFY(!keys.value(QStringLiteral("Name")).isEmpty() && !keys.value(QStringLiteral("Comment")).isEmpty());
    // What the entry runs is a hack: the window comes from XSCREENSAVER_WINDOW.
    const QStringList command = keys.value(QStringLiteral("Exec")).split(QLatin1Char(' '));
    const Command read = readCommand(command);
    QCOMPARE(read.mode, Mode::Hack);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.hack.target, HackOptions::Target::Root);
}

// `cmake --install` by a user into their own prefix: the program and the menu
// entry land there; the daemon's system folders, which the user cannot write,
// are skipped with one line each instead of failing the install.
void TestXScreenSaver::userInstallSkipsDaemonFolders()
{
    // A user's run of the suite has no root on purpose; switching users needs it.
    if (geteuid() != 0)
        QSKIP("installing as another user needs root");
    // The user installs from a build they can read; a build inside a folder
    // private to root (a checkout under mktemp -d, say) is not one.
    QStringList probe = asUser({QStringLiteral("test"), QStringLiteral("-r"),
                                QStringLiteral(CORVANE_BINARY_DIR "/cmake_install.cmake")});
    if (QProcess::execute(probe.takeFirst(), probe) != 0)
        QSKIP("the build folder is private to root: another user cannot install from it");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QCOMPARE(chown(QFile::encodeName(home.path()).constData(), nobody, nobody), 0);
    // The install writes its list of files into the build folder, which is the
    // user's own when they built it.
    const QString manifest = QStringLiteral(CORVANE_BINARY_DIR "/install_manifest.txt");
    QFile(manifest).open(QIODevice::Append);
    QCOMPARE(chown(QFile::encodeName(manifest).constData(), nobody, nobody), 0);

    const QString prefix = home.filePath(QStringLiteral(".local"));
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    QStringList command = asUser({QStringLiteral("env"), QStringLiteral("-i"), QStringLiteral("HOME=") + home.path(),
                                  QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral(CORVANE_CMAKE_COMMAND),
                                  QStringLiteral("--install"), QStringLiteral(CORVANE_BINARY_DIR),
                                  QStringLiteral("--prefix"), prefix});
    cmake.start(command.takeFirst(), command);
    const bool ended = cmake.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(cmake.readAll());
    QCOMPARE(chown(QFile::encodeName(manifest).constData(), 0, 0), 0);
    QVERIFY2(ended && cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, qPrintable(output));

    const QStringList skipped = output.split(QLatin1Char('\n')).filter(QStringLiteral("Skipping"));
    QCOMPARE(skipped.size(), 2);
    QVERIFY2(skipped[0].contains(QStringLiteral("/usr/libexec/xscreensaver is not writable")), qPrintable(output));
    QVERIFY2(skipped[0].contains(prefix + QStringLiteral("/bin/Corvane.scr")), qPrintable(output));
    QVERIFY2(skipped[1].contains(QStringLiteral("/usr/share/xscreensaver/config is not writable")), qPrintable(output));
    QCOMPARE(installedFiles(prefix), (QStringList{"/bin/Corvane.scr", "/share/applications/corvane-on-idle.desktop",
                                                  "/share/applications/corvane-wallpaper.desktop",
                                                  "/share/applications/corvane.desktop",
                                                  "/share/applications/screensavers/corvane.desktop",
                                                  "/share/icons/hicolor/256x256/apps/corvane.png",
                                                  "/share/man/man6/Corvane.scr.6",
                                                  "/share/metainfo/example.corvane.Corvane.metainfo.xml"}));
    QVERIFY(QFileInfo(prefix + QStringLiteral("/bin/Corvane.scr")).isExecutable());
    QCOMPARE(QFileInfo(prefix + QStringLiteral("/bin/Corvane.scr")).ownerId(), nobody);
    // Without the hack the entry names the program where this install put it.
    verifyScreenSaverEntry(prefix + QStringLiteral("/share/applications/screensavers/corvane.desktop"),
                           prefix + QStringLiteral("/bin/Corvane.scr"));
}

void TestXScreenSaver::descriptionOptionsAreFlags()
{
    const Description description =
        readDescription(m_stage + QStringLiteral("/usr/share/xscreensaver/config/corvane.xml"));
    QVERIFY2(description.error.isEmpty(), qPrintable(description.error));
    QCOMPARE(description.name, QStringLiteral("corvane"));
    QVERIFY(description.gl);
    QCOMPARE(description.command, QStringLiteral("--root"));

    std::set<int> textures;
    int defaults = 0;
    int frameRates = 0;
    for (const QString &option : description.optionArguments) {
        QStringList arguments{QStringLiteral("corvane")};
        arguments << description.command.split(' ', Qt::SkipEmptyParts)
                  << option.split(' ', Qt::SkipEmptyParts);
        const Command command = readCommand(arguments);
        QVERIFY2(command.mode == Mode::Hack, qPrintable(option));
        QVERIFY2(command.error.isEmpty(), qPrintable(option + ": " + command.error));
        QCOMPARE(command.hack.target, HackOptions::Target::Root);
        if (command.hack.texture)
            textures.insert(*command.hack.texture);
        defaults += option.isEmpty();
        frameRates += command.hack.showFrameRate;
    }
    QCOMPARE(textures, (std::set<int>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(defaults, 1); // the texture from the settings file
    QCOMPARE(frameRates, 1);
    QCOMPARE(description.optionArguments.size(), 8);
}

void TestXScreenSaver::autostartEntryStartsItsMode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("wallpaper");
    QTest::newRow("wallpaper") << "corvane-wallpaper.desktop" << true;
    QTest::newRow("on idle") << "corvane-on-idle.desktop" << false;
}

// The autostart entries a user copies: valid, out of the menus, and what each
// runs is its mode with its defaults: the wallpaper light, the watcher
// before GNOME's own idle delay.
void TestXScreenSaver::autostartEntryStartsItsMode()
{
    QFETCH(QString, file);
    QFETCH(bool, wallpaper);
    const QString entry = m_stage + QStringLiteral("/usr/share/applications/") + file;
    QCOMPARE(m_server.run(QStringLiteral("desktop-file-validate"), {entry}), 0);
    const QMap<QString, QString> keys = desktopKeys(entry);
    QCOMPARE(keys.value(QStringLiteral("NoDisplay")), QStringLiteral("true"));
    QVERIFY(QFileInfo::exists(m_stage + "/usr/share/icons/hicolor/256x256/apps/" + keys.value("Icon") + ".png"));
    const QStringList command = keys.value(QStringLiteral("Exec")).split(' ', Qt::SkipEmptyParts);
    QCOMPARE(command.value(0), keys.value(QStringLiteral("TryExec")));
    QVERIFY(QFileInfo(m_stage + QStringLiteral("/usr/bin/") + command.value(0)).isExecutable());
    const Command parsed = readCommand(command);
    QCOMPARE(parsed.error, QString());
    QCOMPARE(parsed.mode, wallpaper ? Mode::Wallpaper : Mode::OnIdle);
    QVERIFY(!parsed.wallpaper.runOnBattery);
    QCOMPARE(parsed.onIdle.idleSeconds, 240);
}

void TestXScreenSaver::desktopEntryOpensSettings()
{
    const QString entry = m_stage + QStringLiteral("/usr/share/applications/corvane.desktop");
    QCOMPARE(m_server.run(QStringLiteral("desktop-file-validate"), {entry}), 0);

    const QMap<QString, QString> keys = desktopKeys(entry);
    QVERIFY(!keys.isEmpty());
    QVERIFY(QFileInfo::exists(m_stage + "/usr/share/icons/hicolor/256x256/apps/" + keys.value("Icon") + ".png"));

    // The command as a menu would run it, from the installed folder of programs.
    QStringList command = keys.value(QStringLiteral("Exec")).split(' ', Qt::SkipEmptyParts);
    QVERIFY(!command.isEmpty());
    QProcess settings;
    QProcessEnvironment environment = m_server.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    settings.setProcessEnvironment(environment);
    settings.start(m_stage + QStringLiteral("/usr/bin/") + command.takeFirst(), command);
    QVERIFY(settings.waitForStarted(5000));
    const QString window = m_server.findWindow({"--onlyvisible", "--name", "^Settings$"});
    settings.terminate();
    QVERIFY(settings.waitForFinished(10000));
    QVERIFY(!window.isEmpty());
}

QStringList TestXScreenSaver::asUser(const QStringList &command) const
{
    if (geteuid() != 0)
        return command;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody),
                       QStringLiteral("--regid=%1").arg(nobody), QStringLiteral("--clear-groups")}
        + command;
}

QList<ProcessInfo> TestXScreenSaver::liveHacks() const
{
    const QString program = QFileInfo(m_program).canonicalFilePath();
    QList<ProcessInfo> hacks;
    for (const ProcessInfo &process : processes())
        if (process.state != 'Z' && process.program == program)
            hacks << process;
    return hacks;
}

// The end of the daemon's log, for failure messages.
QString TestXScreenSaver::daemonLog() const
{
    QFile file(m_dir.filePath(QStringLiteral("daemon.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    return lines.mid(qMax(0, lines.size() - 30)).join(QLatin1Char('\n'));
}

int TestXScreenSaver::screenColours(int screen, QImage *shot) const
{
    const QImage image = m_server.screenshot(screen);
    if (shot)
        *shot = image;
    return image.isNull() ? 0 : colourCount(image);
}

void TestXScreenSaver::daemonRunsTheHack()
{
    // A home of the test's own whose settings list only Corvane.
    const QString home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QFile settings(home + QStringLiteral("/.xscreensaver"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("mode: one\n"
                                  "selected: 0\n"
                                  "timeout: 1:00:00\n"
                                  "cycle: 0:00:00\n"
                                  "lock: False\n"
                                  "fade: False\n"
                                  "unfade: False\n"
                                  "splash: False\n"
                                  "dpmsEnabled: False\n"
                                  "verbose: True\n"
                                  "programs: GL: \"Corvane\" %1 --root \\n\n")
                       .arg(m_hack)
                       .toUtf8());
    settings.close();
    if (geteuid() == 0) {
        for (const QString &path : {home, settings.fileName()})
            QCOMPARE(chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
    }

    // A session of its own, so every process the daemon starts can be found and ended.
    const QString log = m_dir.filePath(QStringLiteral("daemon.log"));
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(log);
    m_daemon.start(QStringLiteral("setsid"),
                   asUser({QStringLiteral("env"), QStringLiteral("-i"), QStringLiteral("HOME=") + home,
                           QStringLiteral("DISPLAY=") + m_server.display(), QStringLiteral("PATH=/usr/bin:/bin"),
                           QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1"), QStringLiteral("xscreensaver"),
                           QStringLiteral("--no-splash")}));
    QVERIFY(m_daemon.waitForStarted(5000));
    m_session = pid_t(m_daemon.processId());
    const auto command = [&](const QString &request) {
        return m_server.run(QStringLiteral("xscreensaver-command"), {request});
    };
    QTRY_VERIFY_WITH_TIMEOUT(command(QStringLiteral("-time")) == 0, 15000);

    QCOMPARE(command(QStringLiteral("-activate")), 0);
    // One hack for each screen, each filling its screen with the river.
    QTRY_VERIFY2_WITH_TIMEOUT(liveHacks().size() == 2, qPrintable(daemonLog()), 15000);
    for (int screen = 0; screen < 2; ++screen) {
        QImage shot;
        const QString name = QStringLiteral("screen %1").arg(screen);
        QTRY_VERIFY2_WITH_TIMEOUT(screenColours(screen, &shot) > 500, qPrintable(name), 30000);
        const int halfWidth = shot.width() / 2;
        const int halfHeight = shot.height() / 2;
        for (int quarter = 0; quarter < 4; ++quarter) {
            const QRect part((quarter % 2) * halfWidth, (quarter / 2) * halfHeight, halfWidth, halfHeight);
            QVERIFY2(colourCount(shot.copy(part)) > 30,
                     qPrintable(name + QStringLiteral(", quarter %1 is blank").arg(quarter)));
        }
    }
    const QList<ProcessInfo> hacks = liveHacks();
    for (const ProcessInfo &hack : hacks)
        QCOMPARE(hack.session, m_session);

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(command(QStringLiteral("-deactivate")), 0);
    // The hacks end on the daemon's signal in about a tenth of a second; the rest
    // is the daemon's own round trip, which a loaded machine stretches. So the
    // time is a figure to read, and only a hack left running fails.
    while (!liveHacks().isEmpty() && ending.elapsed() < 15000)
        QTest::qWait(20);
    const qint64 ended = ending.elapsed();
    QVERIFY2(liveHacks().isEmpty(), qPrintable(QStringLiteral("the hacks still run after %1 ms; the daemon's log:\n%2")
                                                   .arg(ended)
                                                   .arg(daemonLog())));
    qInfo("-deactivate to the last hack's end: %lld ms", static_cast<long long>(ended));
    QCOMPARE(m_daemon.state(), QProcess::Running);
    // The screens are the desktop's again: the daemon's windows and ours are gone.
    QTRY_VERIFY_WITH_TIMEOUT(screenColours(0) <= 2, 5000);
}

void TestXScreenSaver::stopDaemon()
{
    if (m_session == 0)
        return;
    const pid_t session = m_session;
    m_server.run(QStringLiteral("xscreensaver-command"), {QStringLiteral("-exit")});
    if (!m_daemon.waitForFinished(5000))
        m_daemon.terminate();
    // Whatever the daemon started and left in its session: asked to end, and
    // killed when it has not ended by the deadline.
    const auto living = [&] {
        reapOrphans();
        for (const ProcessInfo &process : processes())
            if (process.session == session && process.state != 'Z')
                return true;
        return false;
    };
    for (int signal : {SIGTERM, SIGKILL}) {
        for (const ProcessInfo &process : processes())
            if (process.session == session && process.state != 'Z')
                ::kill(process.pid, signal);
        if (QTest::qWaitFor([&] { return !living(); }, 5000))
            break;
    }
    m_daemon.waitForFinished(5000);
    const auto left = [&] {
        for (const ProcessInfo &process : processes())
            if (process.session == session)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT((reapOrphans(), !left()), 5000);
    m_session = 0;
}

// Reaps only orphans that came to us, never a child that QProcess waits for.
void TestXScreenSaver::reapOrphans()
{
    for (const ProcessInfo &process : processes())
        if (process.parent == getpid() && process.session == m_session && process.pid != m_session)
            ::waitpid(process.pid, nullptr, WNOHANG);
}

QTEST_GUILESS_MAIN(TestXScreenSaver)
#include "tst_xscreensaver.moc"
