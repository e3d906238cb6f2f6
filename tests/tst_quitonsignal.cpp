// The quit-on-signal handler under a flood of signals that nothing reads yet:
// it must neither block on the full socket nor change errno under the code it
// interrupts, and the loop must still end once it runs.

#include "platform/session/QuitOnSignal.h"

#include <QtTest>

#include <cerrno>
#include <csignal>

class TestQuitOnSignal : public QObject
{
    Q_OBJECT

private slots:
    void floodKeepsErrnoAndQuits_data();
    void floodKeepsErrnoAndQuits();
};

void TestQuitOnSignal::floodKeepsErrnoAndQuits_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestQuitOnSignal::floodKeepsErrnoAndQuits()
{
    QFETCH(int, signal);

    QuitOnSignal quitOnSignal;
    // Far more than a socket holds: once it is full every write fails (or, on a
    // blocking socket, never returns and the test runs into its time limit).
    const int raised = 20000;
    int changed = 0;
    for (int i = 0; i < raised; ++i) {
        errno = EDOM;
        std::raise(signal);
        changed += errno != EDOM;
    }
    QCOMPARE(changed, 0);

    // The event loop sees the signal and ends with status 0.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    failsafe.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "tst_quitonsignal.moc"
