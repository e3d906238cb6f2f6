// The saver in KWin's Wayland session (headless, virtual outputs): the layer
// shell's overlay covers every output as one picture, and a key, a button or
// the twelfth move ends it with status 0; it follows each output's power
// through KWin's DPMS interface. Pictures come through KWin's D-Bus
// screenshots, keys and pointer through its fake input.

#include "support/pictures/FrameChanges.h"
#include "support/pictures/PictureMeasures.h"
#include "support/hosts/VirtualInput.h"
#include "support/hosts/WaylandServer.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QSize outputSize(640, 360);
const int patience = 60000;

// The whole workspace, outputs side by side, shows the picture on every one.
bool covered(const QImage &shot, int outputs)
{
    return PictureMeasures::movingFixtureCoversSideBySide(shot, outputSize, outputs);
}

} // namespace

class TestKWin : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void coversOutputsAsOnePicture_data();
    void coversOutputsAsOnePicture();
    void inputEnds_data();
    void inputEnds();
    void followsEachOutputsPower();

private:
    // KWin with the given outputs and the saver on them, drawn over all;
    // the test fails when KWin does not start.
    void startCovered(int outputs);
    // Waits until the picture has changed the given number of times.
    bool waitForFrames(int frames);

    QScopedPointer<WaylandServer> m_kwin;
    QScopedPointer<QProcess> m_saver;
};

void TestKWin::cleanup()
{
    if (m_saver && m_saver->state() != QProcess::NotRunning) {
        m_saver->kill();
        m_saver->waitForFinished();
    }
    m_saver.reset();
    m_kwin.reset();
}

void TestKWin::startCovered(int outputs)
{
    m_kwin.reset(new WaylandServer(WaylandServer::Compositor::KWin));
    QVERIFY2(m_kwin->start(outputSize, outputs), qPrintable(m_kwin->error()));
    const QString program = m_kwin->copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    QVERIFY(!program.isEmpty());
    m_saver.reset(new QProcess);
    m_saver->setProcessChannelMode(QProcess::ForwardedChannels);
    // Every pixel drawn, whatever the frames cost: the seam is compared column by column.
    m_kwin->start(*m_saver, {program, QStringLiteral("/s")}, {{QStringLiteral("CORVANE_RENDER_SCALE"), "1"}});
    QVERIFY(m_saver->waitForStarted());
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_kwin->screenshot(), covered(shot, outputs)), patience);
}

bool TestKWin::waitForFrames(int frames)
{
    return FrameChanges::waitFor(*m_saver, frames, [this] { return m_kwin->screenshot(); }, patience);
}

void TestKWin::coversOutputsAsOnePicture_data()
{
    QTest::addColumn<int>("outputs");
    QTest::newRow("one output") << 1;
    QTest::newRow("two outputs") << 2;
}

// Over everything on every output in every shot, and across the seams one
// picture. The saver shows its windows' buffers one right after another, and
// KWin's screenshot may fall between the two (the picture moves with every
// frame): a seam that joins in a quarter of the shots shows the strips right;
// strips cut wrong, or drawn at different moments, join in none.
void TestKWin::coversOutputsAsOnePicture()
{
    QFETCH(int, outputs);
    startCovered(outputs);
    if (QTest::currentTestFailed() || !m_saver)
        return; // failed, or skipped where KWin cannot run
    const int shots = 12;
    QStringList seams;
    int joined = 0;
    for (int round = 0; round < shots; ++round) {
        QVERIFY(waitForFrames(1));
        const QImage shot = m_kwin->screenshot();
        QVERIFY(covered(shot, outputs));
        bool joins = true;
        for (int seam = 1; seam < outputs; ++seam) {
            const PictureMeasures::Seam measured = PictureMeasures::seam(shot, seam * outputSize.width());
            joins = joins && measured.joins(shot.height());
            seams << QStringLiteral("%1/%2").arg(measured.across).arg(measured.inside);
        }
        joined += joins ? 1 : 0;
    }
    QVERIFY2(joined * 4 >= shots,
             qPrintable(QStringLiteral("joined in %1 of %2 shots (across/inside: %3)")
                            .arg(joined)
                            .arg(shots)
                            .arg(seams.join(QStringLiteral(", ")))));
}

void TestKWin::inputEnds_data()
{
    VirtualInput::addEndingRows();
}

// Every command but the last leaves it flying; the last ends it with status 0.
void TestKWin::inputEnds()
{
    QFETCH(QStringList, commands);
    startCovered(2);
    if (QTest::currentTestFailed() || !m_saver)
        return;

    VirtualInput input;
    QVERIFY(input.start(*m_kwin, m_kwin->copyProgram(QStringLiteral(CORVANE_VIRTUAL_INPUT_EXECUTABLE)), patience));
    // The new input device gives the seat a pointer and a keyboard, which
    // the saver takes up within a frame or two.
    QVERIFY(waitForFrames(3));
    for (int i = 0; i < commands.size(); ++i) {
        // Each command lands on the saver before the next: the frames after it show it was taken.
        if (i > 0)
            QVERIFY2(waitForFrames(2), qPrintable(QStringLiteral("ended after %1 of %2").arg(i).arg(commands.size())));
        QVERIFY(input.send(commands.at(i), patience));
    }
    QVERIFY2(m_saver->waitForFinished(patience), "the saver did not end");
    QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_saver->exitCode(), 0);
    QVERIFY(input.finish(patience));
}

// The saver asks KWin for the power state of every output it covers, takes
// each answer in, and draws on. KWin's virtual outputs support no DPMS, so
// their answer is "on"; the client side of the protocol is what is checked,
// through the saver's own protocol log.
void TestKWin::followsEachOutputsPower()
{
    const int outputs = 2;
    m_kwin.reset(new WaylandServer(WaylandServer::Compositor::KWin));
    QVERIFY2(m_kwin->start(outputSize, outputs), qPrintable(m_kwin->error()));
    const QString program = m_kwin->copyProgram(QStringLiteral(CORVANE_MOVING_EXECUTABLE));
    QVERIFY(!program.isEmpty());
    QTemporaryFile log;
    QVERIFY(log.open());
    m_saver.reset(new QProcess);
    m_saver->setStandardErrorFile(log.fileName());
    m_kwin->start(*m_saver, {program, QStringLiteral("/s")}, {{QStringLiteral("WAYLAND_DEBUG"), "client"}});
    QVERIFY(m_saver->waitForStarted());
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = m_kwin->screenshot(), covered(shot, outputs)), patience);
    QVERIFY(waitForFrames(2));

    const QString text = QString::fromUtf8(log.readAll());
    static const QRegularExpression asked(
        QStringLiteral("-> org_kde_kwin_dpms_manager@\\d+\\.get\\(new id org_kde_kwin_dpms@(\\d+), wl_output@(\\d+)\\)"));
    QSet<QString> askedOutputs, states;
    for (auto it = asked.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        askedOutputs << match.captured(2);
        states << match.captured(1);
    }
    QCOMPARE(askedOutputs.size(), outputs);
    for (const QString &state : qAsConst(states))
        QVERIFY2(text.contains(QStringLiteral("org_kde_kwin_dpms@%1.done()").arg(state)),
                 qPrintable(QStringLiteral("no answer for org_kde_kwin_dpms@%1").arg(state)));
}

QTEST_GUILESS_MAIN(TestKWin)
#include "tst_kwin.moc"
