// Screen lockers as hosts: xsecurelock runs the saver in a window of its own,
// resets it with SIGUSR1 when its password prompt times out and ends it by
// killing its process group. A session without a bus gets none started: no
// process of a run outlives it.

#include "support/Files.h"
#include "support/hosts/XServer.h"
#include "support/hosts/XWindows.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Small: the software renderer pays per pixel.
const QStringList screen{QStringLiteral("320x180x24")};
const int drawDeadline = 30000;
// The variable every process of one run inherits, whatever it starts.
const char runMarker[] = "CORVANE_TEST_RUN";

struct StatsLine
{
    long long frame = -1;
    double seconds = -1.0;
};

// The last per-second line in the stats: "... (frame 118 at 18.004 s)".
StatsLine lastStats(const QByteArray &text)
{
    static const QRegularExpression line(QStringLiteral("\\(frame (\\d+) at ([0-9.]+) s\\)"));
    StatsLine last;
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromLocal8Bit(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        last.frame = match.captured(1).toLongLong();
        last.seconds = match.captured(2).toDouble();
    }
    return last;
}

bool isRunning(pid_t pid)
{
    // A zombie is gone for the user; its parent has not reaped it yet.
    const QByteArray status = Files::read(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = status.lastIndexOf(')');
    return close > 0 && status.size() > close + 2 && status.at(close + 2) != 'Z';
}

// Every process that carries the run's marker in its environment, with its name.
QStringList processesOfRun(const QString &marker)
{
    const QByteArray needle = QByteArray(runMarker) + '=' + marker.toLatin1();
    QStringList found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric || pid == getpid() || !isRunning(pid))
            continue;
        const QList<QByteArray> variables = Files::read(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0');
        if (variables.contains(needle))
            found << QStringLiteral("%1 %2").arg(pid).arg(
                QString::fromLocal8Bit(Files::read(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed()));
    }
    return found;
}

} // namespace

class TestLockers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void xsecurelockResetKeepsFlying_data();
    void xsecurelockResetKeepsFlying();
    void noBusStartedWithoutOne_data();
    void noBusStartedWithoutOne();

private:
    QProcessEnvironment runEnvironment() const;
    QString writeScript(const QString &path, const QString &arguments) const;

    // A server a run: a bus launched for one display would serve the next run on it.
    std::unique_ptr<XServer> m_server;
    QString m_marker;
    QTemporaryDir m_dir;
    QString m_program;
};

void TestLockers::initTestCase()
{
    // D-Bus's launcher is what a session without a bus would start.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty(),
             "dbus-launch (dbus-x11) is missing: a bus started without one could not be seen");
    QVERIFY(m_dir.isValid());
    // A private folder keeps Corvane.ini and Corvane.log ours.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("program"))));
    m_program = m_dir.filePath(QStringLiteral("program/Corvane.scr"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), m_program));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestLockers::init()
{
    m_marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_server.reset(new XServer);
    QVERIFY(m_server->startXvfb(screen));
}

// Whatever a failed run left behind goes before its server.
void TestLockers::cleanup()
{
    for (const QString &process : processesOfRun(m_marker))
        ::kill(process.section(QLatin1Char(' '), 0, 0).toInt(), SIGKILL);
    m_server.reset();
}

// The session of a locker started from a bare X login: no bus, and the run's marker.
QProcessEnvironment TestLockers::runEnvironment() const
{
    QProcessEnvironment environment = m_server->environment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    environment.insert(QString::fromLatin1(runMarker), m_marker);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("CORVANE_FRAME_STATS"), QStringLiteral("1"));
    return environment;
}

// A script that notes its process id, keeps the stats and becomes Corvane.
QString TestLockers::writeScript(const QString &path, const QString &arguments) const
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1.pid'\nexec '%2' %3 2>> '%1.err'\n")
                     .arg(path, m_program, arguments)
                     .toLocal8Bit());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestLockers::xsecurelockResetKeepsFlying_data()
{
    QTest::addColumn<bool>("hackFolder");
    // XSECURELOCK_SAVER names a program that runs the saver on the window it is given.
    QTest::newRow("saver program") << false;
    // Its own module for a folder of hacks, run with -root.
    QTest::newRow("hack folder") << true;
}

void TestLockers::xsecurelockResetKeepsFlying()
{
    QFETCH(bool, hackFolder);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xsecurelock")).isEmpty(), "xsecurelock is not installed");

    const QString &marker = m_marker;
    QProcessEnvironment environment = runEnvironment();
    QString saver;
    if (hackFolder) {
        const QString folder = m_dir.filePath(QStringLiteral("hacks-") + marker);
        QVERIFY(QDir().mkpath(folder));
        // -root, as the module gives it, reaches Corvane untouched.
        saver = writeScript(folder + QStringLiteral("/corvane"), QStringLiteral("\"$@\""));
        environment.insert(QStringLiteral("XSECURELOCK_SAVER"), QStringLiteral("saver_xscreensaver"));
        environment.insert(QStringLiteral("XSECURELOCK_XSCREENSAVER_PATH"), folder);
    } else {
        saver = writeScript(m_dir.filePath(QStringLiteral("saver-") + marker), QStringLiteral("--root"));
        environment.insert(QStringLiteral("XSECURELOCK_SAVER"), saver);
    }
    QVERIFY(!saver.isEmpty());

    QProcess locker;
    locker.setProcessEnvironment(environment);
    locker.setProcessChannelMode(QProcess::ForwardedChannels);
    locker.start(QStringLiteral("xsecurelock"), QStringList());
    QVERIFY(locker.waitForStarted(5000));

    const QString pidFile = saver + QStringLiteral(".pid");
    const QString errFile = saver + QStringLiteral(".err");
    QTRY_VERIFY_WITH_TIMEOUT(Files::read(pidFile).trimmed().toInt() > 0, drawDeadline);
    const pid_t pid = Files::read(pidFile).trimmed().toInt();
    // Flying: frames counted, and the river on the locker's screen.
    QTRY_VERIFY_WITH_TIMEOUT(lastStats(Files::read(errFile)).frame > 0, drawDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(colourCount(m_server->screenshot()) > 64, drawDeadline);

    // The locker's reset, as it sends it: to the saver's process group.
    const StatsLine before = lastStats(Files::read(errFile));
    const pid_t group = getpgid(pid);
    QVERIFY(group > 1);
    QCOMPARE(::kill(-group, SIGUSR1), 0);
    // Two more seconds of frames from the same process, on the same clock.
    QTRY_VERIFY_WITH_TIMEOUT(lastStats(Files::read(errFile)).frame >= before.frame + 2
                                 && lastStats(Files::read(errFile)).seconds >= before.seconds + 2.0,
                             drawDeadline);
    QVERIFY2(isRunning(pid), "the reset ended the saver");
    QCOMPARE(Files::read(pidFile).trimmed().toInt(), int(pid)); // not started again
    QVERIFY(colourCount(m_server->screenshot()) > 64);

    // Nobody types a password here: the locker ends on SIGTERM, and its saver with it.
    locker.terminate();
    QVERIFY(locker.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(processesOfRun(marker).isEmpty(),
                              qPrintable(processesOfRun(marker).join(QStringLiteral(", "))), 5000);
}

void TestLockers::noBusStartedWithoutOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("saver") << QStringList{QStringLiteral("/s")};
    QTest::newRow("hack on the root window") << QStringList{QStringLiteral("--root")};
    QTest::newRow("settings") << QStringList{QStringLiteral("/c")};
}

void TestLockers::noBusStartedWithoutOne()
{
    QFETCH(QStringList, arguments);

    const QString &marker = m_marker;
    QProcess corvane;
    corvane.setProcessEnvironment(runEnvironment());
    corvane.start(m_program, arguments);
    QVERIFY(corvane.waitForStarted(5000));
    // Well into its run: the toolkit reaches for the bus as it sets up.
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += corvane.readAllStandardError(), lastStats(errors).frame > 0), drawDeadline);
    QVERIFY2(corvane.state() == QProcess::Running, errors.constData());

    corvane.terminate();
    QVERIFY(corvane.waitForFinished(10000));
    errors += corvane.readAllStandardError();
    QVERIFY2(!errors.contains("D-Bus") && !errors.contains("DBus"), errors.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(processesOfRun(marker).isEmpty(),
                              qPrintable(processesOfRun(marker).join(QStringLiteral(", "))), 5000);
}

QTEST_GUILESS_MAIN(TestLockers)
#include "tst_lockers.moc"
