// The adaptive render scale: the controller over sequences of frame costs,
// and the real view with the real scene on the software renderer.

#include "support/WarningCapture.h"
#include "view/surfaces/QtRiver.h"
#include "view/timing/RenderScale.h"

#include <QtTest>

#include <cmath>
#include <functional>

using Costs = QVector<double>;
Q_DECLARE_METATYPE(Costs)

namespace {

// The scales a user measures (the side of the drawn picture over the view's),
// written out here rather than asked of the controller: each step 2^(-1/4) of
// the one before, so that two steps halve the pixel count, down to 1/8.
const QVector<double> ladder{1.0,       0.8408964, 0.7071068, 0.5946036, 0.5,       0.4204482, 0.3535534,
                             0.2973018, 0.25,      0.2102241, 0.1767767, 0.1486509, 0.125};
const double floorScale = 0.125;
const int floorStep = 12;
// A frame may take the 25 ms tick and a fifth more.
const double budget = 30.0;

bool sameScale(double a, double b)
{
    return qAbs(a - b) < 1e-6;
}

// The step of the ladder a scale lies on, or -1 when it lies on none.
int stepOf(double scale)
{
    for (int step = 0; step < ladder.size(); ++step)
        if (sameScale(scale, ladder[step]))
            return step;
    return -1;
}

Costs repeat(double milliseconds, int count)
{
    return Costs(count, milliseconds);
}

Costs alternate(double first, double second, int count)
{
    Costs costs;
    for (int i = 0; i < count; ++i)
        costs.append(i % 2 ? second : first);
    return costs;
}

struct Trace
{
    QVector<double> scales; // the scale each frame was drawn at
    int changes = 0;
};

// Feeds one cost per frame, each frame drawn at the scale of the moment.
Trace run(RenderScale &controller, int frames, const std::function<double(int, double)> &cost)
{
    Trace trace;
    for (int frame = 0; frame < frames; ++frame) {
        const double scale = controller.scale();
        trace.scales.append(scale);
        if (frame > 0 && scale != trace.scales[frame - 1])
            ++trace.changes;
        controller.frame(scale, cost(frame, scale));
    }
    return trace;
}

int largestFittingStep(double fixed, double perFrameAtFull)
{
    for (int step = 0; step < floorStep; ++step) {
        const double scale = ladder[step];
        if (fixed + perFrameAtFull * scale * scale <= budget)
            return step;
    }
    return floorStep;
}

// Waits until the view has delivered this many frames in a row at one scale:
// the controller has stopped stepping for now. False at the deadline.
bool holdsScale(QtRiver &view, int frames, int timeout = 30000)
{
    double scale = view.river().renderScale();
    int held = 0;
    QObject context;
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, &context, [&] {
        const double now = view.river().renderScale();
        held = now == scale ? held + 1 : 0;
        scale = now;
    });
    return QTest::qWaitFor([&] { return held >= frames; }, timeout);
}

// Frames the view delivers to its window in the given time: a measuring
// window, not a wait.
int framesIn(QtRiver &view, int milliseconds)
{
    QSignalSpy frames(&view, &QOpenGLWidget::frameSwapped);
    QTest::qWait(milliseconds);
    return frames.count();
}

}

class TestRenderScale : public QObject
{
    Q_OBJECT

private slots:
    void frameCosts_data();
    void frameCosts();
    void modelRenderer_data();
    void modelRenderer();
    void lateAndPinned();
    void patienceComesBack();
    void ceiling_data();
    void ceiling();
    void pinFromEnvironment_data();
    void pinFromEnvironment();

    void largeWindowSettlesBelowOne();
};

void TestRenderScale::frameCosts_data()
{
    QTest::addColumn<Costs>("costs");
    QTest::addColumn<double>("finalScale");
    QTest::addColumn<int>("mostChanges");

    const double floor = floorScale;
    QTest::newRow("slow frames: down to the floor") << repeat(2000.0, 40) << floor << floorStep;
    QTest::newRow("slow, then fast: back to 1") << repeat(2000.0, 40) + repeat(1.0, 300) << 1.0 << 2 * floorStep;
    QTest::newRow("fast frames: stays at 1") << repeat(1.0, 100) << 1.0 << 0;
    QTest::newRow("just within the budget: stays at 1") << repeat(budget, 100) << 1.0 << 0;
    QTest::newRow("one stall: stays at 1") << repeat(5.0, 50) + repeat(3000.0, 1) + repeat(5.0, 50) << 1.0 << 0;
    QTest::newRow("alternating slow and fast: no swing") << alternate(200.0, 2.0, 200) << 1.0 << 0;
    QTest::newRow("alternating at the floor: no swing")
        << repeat(2000.0, 40) + alternate(2.0, 200.0, 200) << floor << 1;
}

void TestRenderScale::frameCosts()
{
    QFETCH(Costs, costs);
    QFETCH(double, finalScale);
    QFETCH(int, mostChanges);

    RenderScale controller;
    const Trace trace = run(controller, costs.size(), [&costs](int frame, double) { return costs[frame]; });
    QVERIFY2(sameScale(controller.scale(), finalScale), qPrintable(QString::number(controller.scale())));
    QVERIFY2(trace.changes <= mostChanges, qPrintable(QString::number(trace.changes)));
    for (double scale : trace.scales)
        QVERIFY2(stepOf(scale) >= 0, qPrintable(QStringLiteral("%1 lies on no step").arg(scale)));
}

void TestRenderScale::modelRenderer_data()
{
    // A frame costs a fixed part plus a part that grows with the pixel count,
    // perFrameAtFull at scale 1, varied by noise from frame to frame.
    QTest::addColumn<double>("fixed");
    QTest::addColumn<double>("perFrameAtFull");
    QTest::addColumn<double>("noise");

    QTest::newRow("full HD on a software renderer") << 5.0 << 1000.0 << 0.0;
    QTest::newRow("full HD, noisy") << 5.0 << 1000.0 << 0.25;
    QTest::newRow("a small window in software") << 8.0 << 60.0 << 0.1;
    QTest::newRow("a GPU") << 0.5 << 4.0 << 0.25;
    QTest::newRow("the fixed part alone overruns") << 45.0 << 200.0 << 0.1;
}

// On a renderer whose cost follows the scale, it settles on a step that fits
// the budget, near the sharpest that does, and stays there.
void TestRenderScale::modelRenderer()
{
    QFETCH(double, fixed);
    QFETCH(double, perFrameAtFull);
    QFETCH(double, noise);

    quint32 seed = 12345;
    auto cost = [&](int, double scale) {
        seed = seed * 1664525u + 1013904223u;
        const double jitter = (seed >> 8) / double(1 << 24) * 2.0 - 1.0;
        return (fixed + perFrameAtFull * scale * scale) * (1.0 + noise * jitter);
    };
    RenderScale controller;
    const Trace trace = run(controller, 600, cost);

    const double settled = trace.scales.last();
    for (int frame = 300; frame < trace.scales.size(); ++frame)
        QCOMPARE(trace.scales[frame], settled);
    QVERIFY2(trace.changes <= 6, qPrintable(QString::number(trace.changes)));

    QVERIFY2(stepOf(settled) >= 0, qPrintable(QStringLiteral("%1 lies on no step").arg(settled)));
    const int best = largestFittingStep(fixed, perFrameAtFull);
    QVERIFY2(stepOf(settled) <= best + 2,
             qPrintable(QStringLiteral("settled at %1, %2 fits").arg(settled).arg(ladder[best])));
    if (best < floorStep)
        QVERIFY(fixed + perFrameAtFull * settled * settled <= budget);
}

void TestRenderScale::lateAndPinned()
{
    // Costs measured late, of frames drawn at a former scale, are not the
    // current scale's.
    RenderScale controller;
    controller.frame(1.0, 2000.0);
    controller.frame(1.0, 2000.0);
    const double lowered = controller.scale();
    QVERIFY(lowered < 1.0);
    for (int i = 0; i < 100; ++i)
        controller.frame(1.0, 2000.0);
    QCOMPARE(controller.scale(), lowered);

    // Pinned, it follows no cost.
    controller.pin(0.5);
    QVERIFY(controller.isPinned());
    for (double cost : {1.0, 2000.0, 1.0})
        for (int i = 0; i < 100; ++i)
            controller.frame(0.5, cost);
    QCOMPARE(controller.scale(), 0.5);
}

// Steps up that overrun make the controller wait longer before the next try;
// once the load has gone, steps up that hold bring the wait back down, so the
// climb to full scale does not take the longest wait at every step.
void TestRenderScale::patienceComesBack()
{
    // Step 3 overruns, step 4 (scale 1/2) leaves room to try it: every try fails.
    const double boundary = 0.5;
    auto loaded = [boundary](int, double scale) { return scale > boundary + 1e-9 ? 40.0 : 10.0; };
    RenderScale controller;
    run(controller, 2000, loaded);
    QCOMPARE(controller.scale(), boundary);
    QCOMPARE(controller.patience(), RenderScale::longestPatience);

    // The load goes: every step up holds.
    int frames = 0;
    while (controller.scale() < 1.0 && frames < 4 * RenderScale::longestPatience) {
        controller.frame(controller.scale(), 1.0);
        ++frames;
    }
    QCOMPARE(controller.scale(), 1.0);
    QVERIFY2(frames < 2 * RenderScale::longestPatience, qPrintable(QStringLiteral("%1 frames to climb 4 steps").arg(frames)));
    run(controller, RenderScale::framesToHold, [](int, double) { return 1.0; });
    QCOMPARE(controller.patience(), RenderScale::shortestPatience);

    // A new load is followed as quickly as the first.
    run(controller, 200, loaded);
    QCOMPARE(controller.scale(), boundary);
}

void TestRenderScale::ceiling_data()
{
    QTest::addColumn<double>("ceiling");
    QTest::addColumn<Costs>("costs");
    QTest::addColumn<double>("finalScale");

    const double floor = floorScale;
    QTest::newRow("1: as without a ceiling") << 1.0 << repeat(1.0, 100) << 1.0;
    QTest::newRow("0.5, fast frames: held at 0.5") << 0.5 << repeat(1.0, 300) << 0.5;
    QTest::newRow("0.6 lies between steps: the step below")
        << 0.6 << repeat(1.0, 300) << ladder[3];
    QTest::newRow("0.5, slow frames: further down") << 0.5 << repeat(2000.0, 40) << floor;
    QTest::newRow("0.5, slow then fast: back up to 0.5 only")
        << 0.5 << repeat(2000.0, 40) + repeat(1.0, 400) << 0.5;
    QTest::newRow("below the floor: pinned there") << 0.05 << repeat(1.0, 100) + repeat(2000.0, 40) << 0.05;
}

// The adaptive scale works below a ceiling: never above it, whatever the
// frames cost, and down from it as without one.
void TestRenderScale::ceiling()
{
    QFETCH(double, ceiling);
    QFETCH(Costs, costs);
    QFETCH(double, finalScale);

    RenderScale controller;
    controller.setCeiling(ceiling);
    const Trace trace = run(controller, costs.size(), [&costs](int frame, double) { return costs[frame]; });
    QVERIFY2(sameScale(controller.scale(), finalScale), qPrintable(QString::number(controller.scale())));
    for (double scale : trace.scales)
        QVERIFY2(scale <= ceiling + 1e-9, qPrintable(QString::number(scale)));
}

void TestRenderScale::pinFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("scale"); // 0: not pinned
    QTest::addColumn<bool>("warned");

    QTest::newRow("unset") << QByteArray() << 0.0 << false;
    QTest::newRow("0.5") << QByteArray("0.5") << 0.5 << false;
    QTest::newRow("1") << QByteArray("1") << 1.0 << false;
    QTest::newRow("the smallest, 1/64") << QByteArray("0.015625") << 0.015625 << false;
    QTest::newRow("below the smallest") << QByteArray("0.01") << 0.0 << true;
    QTest::newRow("0") << QByteArray("0") << 0.0 << true;
    QTest::newRow("above 1") << QByteArray("1.5") << 0.0 << true;
    QTest::newRow("not a number") << QByteArray("half") << 0.0 << true;
    QTest::newRow("nan") << QByteArray("nan") << 0.0 << true;
}

// CORVANE_RENDER_SCALE follows the rule --scale follows: a value out of range
// pins nothing, and says so in one line.
void TestRenderScale::pinFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(double, scale);
    QFETCH(bool, warned);

    if (value.isNull())
        qunsetenv("CORVANE_RENDER_SCALE");
    else
        qputenv("CORVANE_RENDER_SCALE", value);
    WarningCapture capture;
    QtRiver view(0, 1);
    const QStringList capturedWarnings = capture.finish();
    qunsetenv("CORVANE_RENDER_SCALE");

    QCOMPARE(view.river().renderScale(), scale > 0.0 ? scale : 1.0);
    QCOMPARE(capturedWarnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(capturedWarnings.first().contains("CORVANE_RENDER_SCALE=" + value) && capturedWarnings.first().contains("ignored"),
                 qPrintable(capturedWarnings.first()));

    // Not pinned at 1 either: a slow scene brings the scale down.
    if (value == "1.5") {
        view.resize(480, 270);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(view.river().renderScale() < 1.0, 30000);
    }
}

// The real scene in a window large for the software renderer: the view draws
// smaller and delivers more frames a second than it does pinned to scale 1.
void TestRenderScale::largeWindowSettlesBelowOne()
{
    // Large enough that scale 1 stays well over the frame budget on a quiet machine.
    const QSize size(640, 360);
    QtRiver adaptive(0, 1);
    adaptive.resize(size);
    adaptive.show();
    QVERIFY(QTest::qWaitForWindowExposed(&adaptive));
    QTRY_VERIFY_WITH_TIMEOUT(adaptive.river().renderScale() < 1.0, 30000);
    // Twice the shortest wait before a step up: a step that had room was tried.
    QVERIFY2(holdsScale(adaptive, 16), "the scale kept changing");
    const double settledFrom = adaptive.river().renderScale();
    const int adaptiveFrames = framesIn(adaptive, 2500);
    QVERIFY(settledFrom < 1.0);
    QVERIFY(adaptive.river().renderScale() < 1.0);
    adaptive.hide();

    QtRiver full(0, 1);
    full.river().pinRenderScale(1.0);
    full.resize(size);
    full.show();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    QSignalSpy first(&full, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(first.count() > 0, 30000); // shaders built, frames flowing
    const int fullFrames = framesIn(full, 2500);
    QCOMPARE(full.river().renderScale(), 1.0);

    qInfo("%d frames at scale %g, %d at scale 1", adaptiveFrames, adaptive.river().renderScale(), fullFrames);
    // Clearly more: twice as many and then some, which a busy moment cannot fake.
    const double margin = 2.0; // measured about 12 times as many
    QVERIFY2(adaptiveFrames >= margin * fullFrames + 2,
             qPrintable(QStringLiteral("%1 frames at scale %2, %3 at scale 1")
                            .arg(adaptiveFrames).arg(adaptive.river().renderScale()).arg(fullFrames)));
}

QTEST_MAIN(TestRenderScale)
#include "tst_renderscale.moc"
