/*
 * Runs the real program against two temporary folders, the install folder and the user's
 * configuration folder, and checks which of them its settings and log end up in. Both folders are
 * made anew before each test row and removed after it, while one X server, started at the
 * beginning, serves the whole run. The tests launch the program with start, drive its windows with
 * xdotool, and hand the process to finish, which waits for it and judges how it ended.
 */
#include "support/hosts/XServer.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Installs as users meet them: a portable folder the user can write, and a
// system folder the user cannot (screen savers live in one on Windows).
// Root ignores permission bits, so the read-only cases run the program as
// the unprivileged user nobody.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void choiceSurvivesRestart_data();
    void choiceSurvivesRestart();
    void logGoesToUserFolderWhenInstallIsReadOnly();

private:
    QProcess *start(const QString &program, const QStringList &arguments, bool unprivileged);
    bool finish(QProcess *process);
    void pickNextTextureAndLeave(bool unprivileged);
    QString userIni() const { return m_config->filePath(QStringLiteral("Corvane/Corvane.ini")); }
    QString localIni() const { return m_install->filePath(QStringLiteral("Corvane.ini")); }

    XServer m_server;
    QScopedPointer<QTemporaryDir> m_install;
    QScopedPointer<QTemporaryDir> m_config;
};

namespace {

const uid_t nobody = 65534;

// -1 covers a missing file as well as a file without the key, to match the -1 in the table.
int textureIn(const QString &path)
{
    if (!QFileInfo::exists(path))
        return -1;
    return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Texture"), -1).toInt();
}

void writeIni(const QString &path, int texture)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Texture"), texture);
    // A key that has nothing to do with the texture, to see later that saving a choice keeps the
    // rest of the file. QSettings writes the file at the latest when it is destroyed, so it is on
    // disk once this function returns.
    settings.setValue(QStringLiteral("Other/Kept"), QStringLiteral("yes"));
}

}

void TestInstall::initTestCase()
{
    // A user's run of the suite has no root on purpose; switching users needs it.
    if (geteuid() != 0)
        QSKIP("running the program as another user needs root");
    QVERIFY(m_server.startXvfb({QStringLiteral("800x600x24")}));
}

void TestInstall::init()
{
    m_install.reset(new QTemporaryDir);
    m_config.reset(new QTemporaryDir);
    // The install folder: root's, readable by all, writable by root alone.
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_EXECUTABLE), m_install->filePath(QStringLiteral("Corvane.scr"))));
    QVERIFY(QFile::copy(QStringLiteral(CORVANE_BROKEN_EXECUTABLE), m_install->filePath(QStringLiteral("broken.scr"))));
    // QTemporaryDir makes a folder that its owner alone can enter. With 0755 the other user can
    // start the program from it but can't create files in it.
    QCOMPARE(chmod(QFile::encodeName(m_install->path()).constData(), 0755), 0);
    // The user's own folder.
    QCOMPARE(chown(QFile::encodeName(m_config->path()).constData(), nobody, nobody), 0);
}

void TestInstall::cleanup()
{
    m_install.reset();
    m_config.reset();
}

QProcess *TestInstall::start(const QString &program, const QStringList &arguments, bool unprivileged)
{
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // env -i clears the environment, so the settings of whoever runs the tests can't leak in;
    // XDG_CONFIG_HOME points the program at the temporary user folder.
    QStringList command{QStringLiteral("env"), QStringLiteral("-i"),
                        QStringLiteral("HOME=") + m_config->path(),
                        QStringLiteral("DISPLAY=") + m_server.display(),
                        QStringLiteral("XDG_CONFIG_HOME=") + m_config->path(),
                        m_install->filePath(program)};
    command += arguments;
    if (unprivileged) {
        // setpriv changes the user and then replaces itself with env, which replaces itself with
        // the program. The process id therefore stays the program's own, which the window search
        // by --pid relies on.
        command = QStringList{QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                              QStringLiteral("--clear-groups")} + command;
        process->start(QStringLiteral("setpriv"), command);
    } else {
        process->start(command.takeFirst(), command);
    }
    return process;
}

// Deletes the process, so the caller must not use the pointer afterwards. A program still running
// after 30 seconds is killed and counts as a failure.
bool TestInstall::finish(QProcess *process)
{
    const bool ended = process->waitForFinished(30000);
    if (!ended)
        process->kill();
    process->waitForFinished();
    const bool clean = ended && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return clean;
}

// The user opens the settings, moves to the next texture and leaves.
void TestInstall::pickNextTextureAndLeave(bool unprivileged)
{
    QProcess *dialog = start(QStringLiteral("Corvane.scr"), {}, unprivileged);
    QVERIFY(dialog->waitForStarted());
    const QString id = m_server.findWindow({"--onlyvisible", "--name", "^Settings$"});
    QVERIFY(!id.isEmpty());
    // xdotool sends its keys to the window that has the focus, so the dialog must have it first.
    m_server.run(QStringLiteral("xdotool"), {"windowfocus", "--sync", id});
    QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"key", "Down"}), 0);
    QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"key", "Escape"}), 0);
    QVERIFY(finish(dialog));
}

// Two runs move on one texture each, so the result is the start plus two: 0 gives 2 when there is
// no file, and 3 gives 5.
void TestInstall::choiceSurvivesRestart_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<int>("userBefore");
    QTest::addColumn<int>("localBefore");
    QTest::addColumn<int>("userAfter");
    QTest::addColumn<int>("localAfter");

    // -1: no such file.
    QTest::newRow("read-only install") << true << -1 << -1 << 2 << -1;
    // The shipped 3 is the starting point, but the result goes to the user's file and the shipped
    // one stays as it was.
    QTest::newRow("read-only install with a shipped file") << true << -1 << 3 << 5 << 3;
    QTest::newRow("portable folder") << false << -1 << -1 << -1 << 2;
    // The user's file is both read and written even though root could write the local one, which
    // keeps its 0.
    QTest::newRow("per-user file wins") << false << 3 << 0 << 5 << 0;
}

void TestInstall::choiceSurvivesRestart()
{
    QFETCH(bool, unprivileged);
    QFETCH(int, userBefore);
    QFETCH(int, localBefore);
    QFETCH(int, userAfter);
    QFETCH(int, localAfter);

    if (userBefore >= 0) {
        writeIni(userIni(), userBefore);
        // writeIni runs as root, so the folder and the file it made must be handed over before the
        // other user can save there.
        QCOMPARE(chown(QFile::encodeName(QFileInfo(userIni()).absolutePath()).constData(), nobody, nobody), 0);
        QCOMPARE(chown(QFile::encodeName(userIni()).constData(), nobody, nobody), 0);
    }
    if (localBefore >= 0)
        writeIni(localIni(), localBefore);

    // Twice: the second run must start from what the first one saved.
    pickNextTextureAndLeave(unprivileged);
    pickNextTextureAndLeave(unprivileged);

    // An expected -1 checks that no choice was saved in that place.
    QCOMPARE(textureIn(userIni()), userAfter);
    QCOMPARE(textureIn(localIni()), localAfter);
    for (const QString &path : {userIni(), localIni()}) {
        if (QFileInfo::exists(path) && (path == userIni() ? userBefore : localBefore) >= 0)
            QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Other/Kept")).toString(),
                     QStringLiteral("yes"));
    }
}

void TestInstall::logGoesToUserFolderWhenInstallIsReadOnly()
{
    QProcess *saver = start(QStringLiteral("broken.scr"), {QStringLiteral("/s")}, true);
    QVERIFY(saver->waitForStarted());
    const QString userLog = m_config->filePath(QStringLiteral("Corvane/Corvane.log"));
    // The log must fill while the saver is still running. A new QFileInfo on each try avoids a
    // remembered size, and a missing file counts as 0.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(userLog).size() > 0, 20000);
    // A click ends the saver wherever the keyboard focus is.
    const QStringList search{"search", "--onlyvisible", "--pid", QString::number(saver->processId())};
    QElapsedTimer waited;
    waited.start();
    // The search fails until the saver's window is visible; a click sent earlier would be lost.
    while (m_server.run(QStringLiteral("xdotool"), search) != 0 && waited.elapsed() < 20000)
        QTest::qWait(100);
    QCOMPARE(m_server.run(QStringLiteral("xdotool"), {"mousemove", "20", "20", "click", "1"}), 0);
    QVERIFY(finish(saver));

    QFile log(userLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("undeclaredColour"));
    QVERIFY(!QFileInfo::exists(m_install->filePath(QStringLiteral("Corvane.log"))));
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
