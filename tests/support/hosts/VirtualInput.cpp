/*
 * Drives a helper client over its standard input and output. start() launches it inside the
 * server's session and waits for "ready", send() writes one command line and waits for "done", and
 * finish() closes the input and judges the exit. They share one process and go in that order, each
 * blocking until the client answers or the timeout passes.
 */
#include "support/hosts/VirtualInput.h"

#include <QStringList>
#include <QTest>

#include "support/hosts/WaylandServer.h"

VirtualInput::~VirtualInput()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool VirtualInput::start(const WaylandServer &server, const QString &program, int timeout)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(m_process, {program});
    return m_process.waitForReadyRead(timeout) && m_process.readLine().trimmed() == "ready";
}

bool VirtualInput::send(const QString &command, int timeout)
{
    m_process.write(command.toLatin1() + '\n');
    return m_process.waitForReadyRead(timeout) && m_process.readLine().trimmed() == "done";
}

bool VirtualInput::finish(int timeout)
{
    m_process.closeWriteChannel();
    return m_process.waitForFinished(timeout) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

QString VirtualInput::move(int step)
{
    // Step 0 gives "move 7 3", step 1 "move 8 4", step 2 "move 9 3"; the pattern repeats after six
    // steps.
    return QStringLiteral("move %1 %2").arg(7 + step % 3).arg(3 + step % 2);
}

void VirtualInput::addEndingRows()
{
    const int keyA = 30; // KEY_A
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("a key") << QStringList{QStringLiteral("key %1").arg(keyA)};
    QTest::newRow("a button") << QStringList{QStringLiteral("click")};
    QStringList moves;
    for (int step = 0; step < 12; ++step)
        moves << move(step);
    QTest::newRow("the twelfth move") << moves;
}
