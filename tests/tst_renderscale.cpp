// The adaptive render scale: the controller over sequences of frame costs,
// and the real view with the real scene on the software renderer.

#include "view/QtRiver.h"
#include "view/RenderScale.h"

#include <QtTest>

#include <cmath>
#include <functional>

using Costs = QVector<double>;
Q_DECLARE_METATYPE(Costs)

namespace {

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
    for (int step = 0; step < RenderScale::floorStep; ++step) {
        const double scale = RenderScale::scaleOfStep(step);
        if (fixed + perFrameAtFull * scale * scale <= RenderScale::budgetMilliseconds)
            return step;
    }
    return RenderScale::floorStep;
}

// Frames the view delivers to its window in the given time.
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

    void largeWindowSettlesBelowOne();
};

void TestRenderScale::frameCosts_data()
{
    QTest::addColumn<Costs>("costs");
    QTest::addColumn<double>("finalScale");
    QTest::addColumn<int>("mostChanges");

    const double floor = RenderScale::floorScale();
    QTest::newRow("slow frames: down to the floor") << repeat(2000.0, 40) << floor << RenderScale::floorStep;
    QTest::newRow("slow, then fast: back to 1") << repeat(2000.0, 40) + repeat(1.0, 300) << 1.0
                                                << 2 * RenderScale::floorStep;
    QTest::newRow("fast frames: stays at 1") << repeat(1.0, 100) << 1.0 << 0;
    QTest::newRow("just within the budget: stays at 1") << repeat(RenderScale::budgetMilliseconds, 100) << 1.0 << 0;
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
    QCOMPARE(controller.scale(), finalScale);
    QVERIFY2(trace.changes <= mostChanges, qPrintable(QString::number(trace.changes)));
    for (double scale : trace.scales)
        QVERIFY(scale >= RenderScale::floorScale() && scale <= 1.0);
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

    const int best = largestFittingStep(fixed, perFrameAtFull);
    QVERIFY2(settled >= RenderScale::scaleOfStep(best + 2) - 1e-9,
             qPrintable(QStringLiteral("settled at %1, %2 fits").arg(settled).arg(RenderScale::scaleOfStep(best))));
    if (best < RenderScale::floorStep)
        QVERIFY(fixed + perFrameAtFull * settled * settled <= RenderScale::budgetMilliseconds);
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

// The real scene in a window large for the software renderer: the view draws
// smaller and delivers more frames a second than it does pinned to scale 1.
void TestRenderScale::largeWindowSettlesBelowOne()
{
    const QSize size(480, 270);
    QtRiver adaptive(0, 1);
    adaptive.resize(size);
    adaptive.show();
    QVERIFY(QTest::qWaitForWindowExposed(&adaptive));
    QTRY_VERIFY_WITH_TIMEOUT(adaptive.renderScale() < 1.0, 30000);
    QTest::qWait(1000);
    const double settledFrom = adaptive.renderScale();
    const int adaptiveFrames = framesIn(adaptive, 2500);
    QVERIFY(settledFrom < 1.0);
    QVERIFY(adaptive.renderScale() < 1.0);
    adaptive.hide();

    QtRiver full(0, 1);
    full.pinRenderScale(1.0);
    full.resize(size);
    full.show();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    QSignalSpy first(&full, &QOpenGLWidget::frameSwapped);
    QTRY_VERIFY_WITH_TIMEOUT(first.count() > 0, 30000); // shaders built, frames flowing
    const int fullFrames = framesIn(full, 2500);
    QCOMPARE(full.renderScale(), 1.0);

    qInfo("%d frames at scale %g, %d at scale 1", adaptiveFrames, adaptive.renderScale(), fullFrames);
    // Clearly more: twice as many and then some, which a busy moment cannot fake.
    const double margin = 2.0; // measured about 12 times as many
    QVERIFY2(adaptiveFrames >= margin * fullFrames + 2,
             qPrintable(QStringLiteral("%1 frames at scale %2, %3 at scale 1")
                            .arg(adaptiveFrames).arg(adaptive.renderScale()).arg(fullFrames)));
}

QTEST_MAIN(TestRenderScale)
#include "tst_renderscale.moc"
