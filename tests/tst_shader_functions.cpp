// The scene's shader functions run on the GPU for tables of inputs and
// compared with the values their formulas give.

#include "shader/SceneReference.h"
#include "shader/ShaderEvaluator.h"

#include <QtTest>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>

#include <cmath>

namespace ref = SceneReference;

Q_DECLARE_METATYPE(QVector2D)
Q_DECLARE_METATYPE(QVector3D)
Q_DECLARE_METATYPE(QVector4D)

namespace {

// Packs a vector into one of the three vec4 inputs of a case; w is free for a fourth value, such
// as gloss or shadow.
QVector4D v4(QVector3D v, float w = 0.0f)
{
    return QVector4D(v, w);
}

// The bound itself still passes. A NaN on either side makes the comparison false, so near()
// rejects it as well.
bool near(float actual, float expected, float tolerance)
{
    return std::abs(actual - expected) <= tolerance;
}

// Compares component by component, so the distance between the two vectors may be somewhat larger
// than the tolerance.
bool near(QVector3D actual, QVector3D expected, float tolerance)
{
    return near(actual.x(), expected.x(), tolerance) && near(actual.y(), expected.y(), tolerance)
        && near(actual.z(), expected.z(), tolerance);
}

QString text(QVector3D v)
{
    return QStringLiteral("(%1, %2, %3)").arg(v.x(), 0, 'g', 7).arg(v.y(), 0, 'g', 7).arg(v.z(), 0, 'g', 7);
}

// For QVector3D values only. The arguments are evaluated more than once, so they must have no side
// effects, and a failure returns from the enclosing function, which must therefore return void.
#define COMPARE_NEAR(actual, expected, tolerance) \
    QVERIFY2(near((actual), (expected), (tolerance)), \
             qPrintable(QStringLiteral("%1 is %2, expected %3").arg(#actual, text(QVector3D(actual)), text(QVector3D(expected)))))

// For results that have no expected value to compare with, where a NaN or an infinity would
// otherwise pass unnoticed.
bool allFinite(QVector4D v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()) && std::isfinite(v.w());
}

// The scene's main with GetSceneColour replaced by a stub that records the
// eye and the ray and returns the colour uSceneColour; mainTail runs after it.
QString stubbedSceneSource(const QString &mainTail)
{
    QString source = ShaderEvaluator::sceneSource();
    const QString definition = QStringLiteral("vec3 GetSceneColour(vec3 origin, vec3 dir)");
    const QString sceneMain = QStringLiteral("void sceneMain()");
    // Both texts must occur exactly once. If a signature in the shader changes, the result is an
    // empty source, not a program that quietly runs without the stub.
    if (source.count(definition) != 1 || source.count(sceneMain) != 1)
        return QString();
    // The real function is renamed, not cut out, so its body still has to compile.
    source.replace(definition, QStringLiteral("vec3 UnusedSceneColour(vec3 origin, vec3 dir)"));
    // The stub goes directly in front of sceneMain, because GLSL wants a function declared before
    // it is called.
    source.replace(sceneMain, QStringLiteral(
        "uniform vec3 uSceneColour;\n"
        "vec3 g_testEye = vec3(0.0);\n"
        "vec3 g_testDir = vec3(0.0);\n"
        "vec3 GetSceneColour(vec3 origin, vec3 dir)\n"
        "{\n"
        "    g_testEye = origin;\n"
        "    g_testDir = dir;\n"
        "    return uSceneColour;\n"
        "}\n") + sceneMain);
    // mainTail runs after sceneMain has written its colour, so it can replace gl_FragColor with
    // the recorded eye or ray. Left empty, it keeps the scene's own output.
    return source + QStringLiteral("void main()\n{\n    sceneMain();\n%1\n}\n").arg(mainTail);
}

// What a picture depends on besides the texture. The defaults are time 0, one screen and a black
// stub colour; size has no usable default and must be set.
struct ViewInputs
{
    QSize size;
    float time = 0.0f;
    int screen = 0;
    int screenCount = 1;
    QVector3D sceneColour;
};

// The inputs are captured by value, so the function stays usable after the caller's struct changes
// or goes. A program without uSceneColour can use it too, since Qt ignores uniforms that a program
// does not have.
std::function<void(QOpenGLShaderProgram &)> viewUniforms(const ViewInputs &view)
{
    return [view](QOpenGLShaderProgram &program) {
        // The cast picks the float overload; an int would be sent as an integer uniform, which GL
        // refuses for a float one. The screen numbers below stay integers.
        program.setUniformValue("iWidth", GLfloat(view.size.width()));
        program.setUniformValue("iHeight", GLfloat(view.size.height()));
        program.setUniformValue("iTime", view.time);
        program.setUniformValue("iScreen", view.screen);
        program.setUniformValue("iScreenCount", view.screenCount);
        program.setUniformValue("uSceneColour", view.sceneColour);
    };
}

}

// Most tests hand a small GLSL body and a table of inputs to m_gpu and compare the answers with
// SceneReference, the same formulas computed on the CPU. Others render a grid or a whole picture
// and check ranges. Where a row claims something special, such as deep water or a march out of
// steps, the test first confirms that claim, so that a changed scene cannot turn the row into a
// weaker one unseen.
class TestShaderFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compilesWithoutWarnings();
    void hash_data();
    void hash();
    void noiseAtLatticePoints();
    void noiseBetweenLatticePoints();
    void fbm();
    void sunDir();
    void terrainHeightBounds();
    void riverBed_data();
    void riverBed();
    void raymarch_data();
    void raymarch();
    void raymarchFarClip();
    void sunShadow_data();
    void sunShadow();
    void flowRate();
    void waterPhases();
    void waterNormalFoam_data();
    void waterNormalFoam();
    void waterFootprint();
    void shapedFoam();
    void waterPoint_data();
    void waterPoint();
    void waterExtinction_data();
    void waterExtinction();
    void skyColour();
    void sunLight_data();
    void sunLight();
    void fresnel_data();
    void fresnel();
    void roundingNearOne();
    void envColour();
    void surfaceInfo();
    void tonemap();
    void vignetting_data();
    void vignetting();
    void skyPixelColour_data();
    void skyPixelColour();
    void blackSceneGivesBlack();
    void screenStrips_data();
    void screenStrips();
    void camera_data();
    void camera();
    void cameraRays();
    void wholePicture_data();
    void wholePicture();

private:
    QVector<QVector4D> evaluate(const QString &body, const QVector<EvalCase> &cases);
    QVector4D evaluateOne(const QString &body, const EvalCase &one);

    // Made in initTestCase() and shared by the tests after it. A test that sets a texture puts a
    // null image back before it checks its results.
    ShaderEvaluator *m_gpu = nullptr;
};

// The body is GLSL that reads the inputs a, b and c of a case and returns one vec4. Results come
// back in the order of the cases. A wrong count means the program did not build; the log is
// printed here, and the caller's check of the size fails the test.
QVector<QVector4D> TestShaderFunctions::evaluate(const QString &body, const QVector<EvalCase> &cases)
{
    const QVector<QVector4D> results = m_gpu->evaluate(body, cases);
    if (results.size() != cases.size())
        qWarning("shader did not build:\n%s", qPrintable(m_gpu->log()));
    return results;
}

QVector4D TestShaderFunctions::evaluateOne(const QString &body, const EvalCase &one)
{
    const QVector<QVector4D> results = evaluate(body, {one});
    // Without a result the value is NaN, which fails near() and allFinite(), so single evaluations
    // need no check of the size.
    return results.value(0, QVector4D(NAN, NAN, NAN, NAN));
}

void TestShaderFunctions::initTestCase()
{
    m_gpu = new ShaderEvaluator;
    QVERIFY(m_gpu->isValid());
    // Catches a scene source that is empty or lacks its main before the other tests fail in less
    // obvious ways.
    QVERIFY(ShaderEvaluator::sceneSource().contains(QStringLiteral("void sceneMain()")));
}

// Real drivers are stricter than Mesa; the glslang test covers the language,
// this one what Mesa says to the program.
void TestShaderFunctions::compilesWithoutWarnings()
{
    QOpenGLShaderProgram program;
    QVERIFY(program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/vertex.glsl")));
    // A shader that compiles may still leave warnings in its log, so success alone is not enough.
    // The log is read right after adding, while this shader is the last in the list.
    QCOMPARE(program.shaders().last()->log().trimmed(), QString());
    QVERIFY(program.addShaderFromSourceFile(QOpenGLShader::Fragment, QStringLiteral(":/fragment.glsl")));
    QCOMPARE(program.shaders().last()->log().trimmed(), QString());
    QVERIFY(program.link());
    QCOMPARE(program.log().trimmed(), QString());
}

void TestShaderFunctions::hash_data()
{
    QTest::addColumn<float>("p");
    QTest::newRow("0") << 0.0f;
    QTest::newRow("1") << 1.0f;
    QTest::newRow("57") << 57.0f;
    QTest::newRow("-3.5") << -3.5f;
    QTest::newRow("123.25") << 123.25f;
    QTest::newRow("-1000") << -1000.0f;
}

void TestShaderFunctions::hash()
{
    QFETCH(float, p);
    const QVector4D h = evaluateOne(QStringLiteral("return vec4(Hash(a.x), Hash2(a.x), 0.0);"), {{p, 0, 0, 0}, {}, {}});
    // At 0 the result must be exactly 0, without tolerance; the noise test relies on the same
    // value at the origin.
    if (p == 0.0f) {
        QCOMPARE(h.x(), 0.0f);
        QCOMPARE(h.y(), 0.0f);
        QCOMPARE(h.z(), 0.0f);
    }
    const QVector2D h2 = ref::hash2(p);
    COMPARE_NEAR(QVector3D(h.x(), h.y(), h.z()), QVector3D(ref::hash(p), h2.x(), h2.y()), 2e-3f);
    // The upper end is excluded: a hash of exactly 1 would fail.
    QVERIFY(h.x() >= 0.0f && h.x() < 1.0f && h.y() >= 0.0f && h.y() < 1.0f && h.z() >= 0.0f && h.z() < 1.0f);
}

void TestShaderFunctions::noiseAtLatticePoints()
{
    const QVector<QVector2D> points{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {3, -2}, {-5, 7}, {12, 4}};
    QVector<EvalCase> cases;
    for (QVector2D p : points)
        cases.append({{p, 0, 0}, {}, {}});
    // At whole coordinates the noise is just the hash of x + 57 y: the point (1, 1) gives
    // Hash(58), and (3, -2) gives Hash(-111). SmoothNoise_DXY returns the two slopes in xy and the
    // value in z.
    const QVector<QVector4D> results = evaluate(QStringLiteral(
        "vec3 d = SmoothNoise_DXY(a.xy);\n"
        "return vec4(SmoothNoise(a.xy), Hash(a.x + 57.0 * a.y), d.z, length(d.xy));"), cases);
    QCOMPARE(results.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        const QVector4D r = results[i];
        const QString where = QStringLiteral("at (%1, %2)").arg(points[i].x()).arg(points[i].y());
        QVERIFY2(near(r.x(), r.y(), 1e-6f), qPrintable(where));
        QVERIFY2(near(r.z(), r.y(), 1e-6f), qPrintable(where));
        // Exactly 0, not merely small: the blend between lattice points is flat at its ends.
        QVERIFY2(r.w() == 0.0f, qPrintable(where + ": the slope vanishes at lattice points"));
        QVERIFY2(near(r.x(), ref::hash(points[i].x() + 57.0f * points[i].y()), 2e-3f), qPrintable(where));
    }
    QCOMPARE(results[0].x(), 0.0f);
}

void TestShaderFunctions::noiseBetweenLatticePoints()
{
    // Pairs straddling cell borders, then points inside cells.
    const float e = 1e-4f;
    // The first four points form two pairs, 0.0002 apart: one across x = 1, the other across y =
    // 0. The last loop relies on this order.
    const QVector<QVector2D> points{{1 - e, 0.3f}, {1 + e, 0.3f}, {2.6f, -e}, {2.6f, e},
                                    {0.5f, 0.5f}, {2.3f, -1.7f}, {-4.25f, 3.5f}};
    QVector<EvalCase> cases;
    for (QVector2D p : points)
        cases.append({{p, 0, 0}, {}, {}});
    const QVector<QVector4D> results = evaluate(
        QStringLiteral("return vec4(SmoothNoise_DXY(a.xy), SmoothNoise(a.xy));"), cases);
    QCOMPARE(results.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        const QVector3D dxy = results[i].toVector3D();
        // The noise with slopes and the plain noise must give the very same value, so either can
        // stand in for the other.
        QCOMPARE(results[i].w(), dxy.z());
        COMPARE_NEAR(dxy, ref::smoothNoiseDxy(points[i]), 2e-3f);
    }
    // Continuous in value and slope across the borders of a cell.
    for (int i : {0, 2})
        COMPARE_NEAR(results[i].toVector3D(), results[i + 1].toVector3D(), 2e-3f);
}

void TestShaderFunctions::fbm()
{
    // The third number of an input is the second argument of FBM, not a coordinate.
    const QVector<QVector3D> inputs{{0.3f, 0.7f, 0.5f}, {-12.4f, 3.3f, 0.5f}, {40.1f, -2.2f, 0.8f}, {5.5f, 5.5f, 0.2f}};
    QVector<EvalCase> cases;
    for (QVector3D in : inputs)
        cases.append({v4(in), {}, {}});
    const QVector<QVector4D> results = evaluate(
        QStringLiteral("return vec4(FBM(a.xy, a.z), FBM_Simple(a.xy, a.z), 0.0, 0.0);"), cases);
    QCOMPARE(results.size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        // FBM_Simple has to match FBM almost to the bit; a march and a shading step that used
        // different ones would otherwise see different ground.
        QVERIFY(near(results[i].x(), results[i].y(), 1e-6f));
        QVERIFY(results[i].x() >= 0.0f && results[i].x() < 1.0f);
        QVERIFY(near(results[i].x(), ref::fbm(inputs[i].toVector2D(), inputs[i].z()), 2e-3f));
    }
}

void TestShaderFunctions::sunDir()
{
    const QVector4D sun = evaluateOne(QStringLiteral("return vec4(GetSunDir(), length(GetSunDir()));"), {});
    // The numbers are the direction (-1, 0.7, 0.25) divided by its length, about 1.246.
    COMPARE_NEAR(sun.toVector3D(), QVector3D(-0.80257f, 0.56180f, 0.20064f), 1e-5f);
    QVERIFY(near(sun.w(), 1.0f, 1e-6f));
}

// Over a wide grid across the river: the bounds the march relies on, and
// hills and river bed actually present.
void TestShaderFunctions::terrainHeightBounds()
{
    // One pixel is one sample: 256 steps of 1.5625 along x from -200 to 200, and 128 steps of
    // 0.125 along z from -8 to 8. Samples sit at pixel centres, so the first z is -7.9375.
    const QSize grid(256, 128);
    // The position is written out beside the heights, so the reference is computed for the very
    // coordinates the GPU used.
    const QVector<QVector4D> heights = m_gpu->render(ShaderEvaluator::sceneSource() + QStringLiteral(
        "void main()\n{\n"
        "    vec3 p = vec3(-200.0 + gl_FragCoord.x * 400.0 / 256.0, 0.0, -8.0 + gl_FragCoord.y * 16.0 / 128.0);\n"
        "    gl_FragColor = vec4(GetTerrainHeight(p), GetTerrainHeightSimple(p), p.x, p.z);\n"
        "}\n"), grid);
    QCOMPARE(heights.size(), grid.width() * grid.height());
    float lowest = 1.0f, highest = -1.0f;
    for (const QVector4D &h : heights) {
        lowest = std::min(lowest, h.x());
        highest = std::max(highest, h.x());
        // The simple height must agree with the full one at every sample.
        QVERIFY(near(h.x(), h.y(), 1e-6f));
    }
    // The first check holds the limits; the second makes sure that the grid is not flat, since
    // flat ground would pass the first.
    QVERIFY2(lowest > -0.7f && highest < 1.0f, qPrintable(QStringLiteral("%1 to %2").arg(lowest).arg(highest)));
    QVERIFY2(lowest < -0.3f && highest > 0.5f, qPrintable(QStringLiteral("%1 to %2").arg(lowest).arg(highest)));
    // The reference is compared at 33 of the 32768 samples. The stride of 997 is three rows and
    // 229 columns, so the samples wander over the columns instead of staying in one.
    for (int i = 0; i < heights.size(); i += 997) {
        const QVector4D &h = heights[i];
        QVERIFY(near(h.x(), ref::terrainHeight(QVector3D(h.z(), 0.0f, h.w())), 2e-3f));
    }
}

void TestShaderFunctions::riverBed_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("across"); // in river widths, signed
    QTest::addColumn<float>("amount"); // expected part of the full depth
    // The rows describe the profile across the river: full depth up to half a width, half the
    // depth at three quarters, none from one width on. Both signs of the offset occur, so both
    // banks are covered.
    for (float x : {0.0f, -37.5f, 1234.0f}) {
        const QByteArray at = QByteArray::number(x);
        QTest::newRow("centre line " + at) << x << 0.0f << 1.0f;
        QTest::newRow("half a width " + at) << x << 0.5f << 1.0f;
        QTest::newRow("three quarters " + at) << x << -0.75f << 0.5f;
        QTest::newRow("one width " + at) << x << 1.0f << 0.0f;
        QTest::newRow("beyond " + at) << x << -2.5f << 0.0f;
    }
}

void TestShaderFunctions::riverBed()
{
    QFETCH(float, x);
    QFETCH(float, across);
    QFETCH(float, amount);
    const float offset = across * ref::riverWidth(x);
    // The shader adds its own meander to the offset, so a small difference from the reference's
    // meander at large x does not move the point across the bed.
    const QVector4D bed = evaluateOne(
        QStringLiteral("return vec4(GetRiverBedOffset(vec3(a.x, 0.0, GetRiverMeander(a.x) + a.y)), 0.0, 0.0, 0.0);"),
        {{x, offset, 0, 0}, {}, {}});
    QVERIFY2(near(bed.x(), amount * ref::riverDepth(x), 1e-5f),
             qPrintable(QStringLiteral("%1, expected %2").arg(bed.x()).arg(amount * ref::riverDepth(x))));
}

void TestShaderFunctions::raymarch_data()
{
    QTest::addColumn<QVector3D>("origin");
    QTest::addColumn<QVector3D>("dir");
    QTest::addColumn<bool>("ground");

    QTest::newRow("straight up: sky") << QVector3D(0.3f, 0.5f, 0.2f) << QVector3D(0, 1, 0) << false;
    // This ray climbs 1 for a horizontal run of about 0.32, a slope of about 3.2.
    QTest::newRow("steeper than slope 2: sky") << QVector3D(0, 0.5f, 0) << QVector3D(0.3f, 1, 0.1f).normalized() << false;
    // The terrain stays below 1, so a ray that starts above that and rises can meet nothing.
    QTest::newRow("rising from above 1: sky") << QVector3D(5, 1.2f, -3) << QVector3D(1, 0.3f, 0.5f).normalized() << false;
    QTest::newRow("level and high: past the far limit") << QVector3D(0, 4, 0) << QVector3D(1, 0, 0) << false;
    QTest::newRow("straight down") << QVector3D(2.5f, 2, -1.3f) << QVector3D(0, -1, 0) << true;
    // The direction leads from the eye to the camera's target (0, -0.5, 0), so this is the ray
    // through the middle of the first picture.
    QTest::newRow("from the eye at t = 0") << QVector3D(0, 0.5336f, 1.8329f) << QVector3D(0, -1.0336f, -1.8329f).normalized() << true;
    QTest::newRow("rising into a hill") << QVector3D(-20, 0.3f, -6) << QVector3D(1, 0.05f, 0.2f).normalized() << true;
    // A shallow ray along the river that loses only 0.09 of height per unit. The march spends all
    // its steps on it and then has to report ground, not sky.
    QTest::newRow("out of steps: ground")
        << QVector3D(-10, 0.9f, ref::riverMeander(-10)) << QVector3D(-1, -0.09f, 0).normalized() << true;
}

void TestShaderFunctions::raymarch()
{
    QFETCH(QVector3D, origin);
    QFETCH(QVector3D, dir);
    QFETCH(bool, ground);

    const ref::March expected = ref::raymarch(origin, dir);
    // Checks the row against the reference before the shader is asked.
    QCOMPARE(expected.ground, ground);
    if (QByteArray(QTest::currentDataTag()).startsWith("out of steps")) {
        // The case is what it claims: every iteration used, far from a hit.
        QCOMPARE(expected.steps, 64);
        // Still more than 0.1 above the ground and well short of the far limit 20, so neither a
        // hit nor the limit ended the march.
        QVERIFY(expected.lastClearance > 0.1f && expected.dist < 15.0f);
    }

    // Returns the distance, the object, the height of the hit point and the scene's distance at
    // that point, which the checks below take in turn.
    const QVector4D hit = evaluateOne(QStringLiteral(
        "Intersection hit;\n"
        "RaymarchScene(a.xyz, b.xyz, hit);\n"
        "return vec4(hit.m_dist, hit.m_objId, hit.m_pos.y, GetSceneDistance(hit.m_pos));"),
        {v4(origin), v4(dir), {}});
    // Ground is object 1 and sky is 0; sky is reported at exactly 20, the far limit.
    QCOMPARE(hit.y(), ground ? 1.0f : 0.0f);
    if (!ground)
        QCOMPARE(hit.x(), 20.0f);
    // The tolerance grows with the distance beyond 1: 0.002 at 1, 0.02 at 10, because errors add
    // up along the march.
    QVERIFY2(near(hit.x(), expected.dist, 2e-3f * std::max(1.0f, expected.dist)),
             qPrintable(QStringLiteral("distance %1, expected %2").arg(hit.x()).arg(expected.dist)));
    // The reported point has to lie on the ray at the reported distance.
    QVERIFY(near(hit.z(), origin.y() + dir.y() * hit.x(), 1e-4f));
    // A hit met from above stops within reach of the ground; one that had
    // overshot stops after its step back, wherever that lands.
    if (ground && expected.steps < 64 && expected.lastClearance >= 0.0f)
        QVERIFY2(std::abs(hit.w()) < 0.02f, qPrintable(QStringLiteral("clearance %1 at the hit").arg(hit.w())));
}

// A march told to give up past a nearer limit: the same hit where the
// ground lies short of it, sky at the far limit 20 where it lies beyond.
void TestShaderFunctions::raymarchFarClip()
{
    // The third ray starts 2 units towards the sun from a point on the ground and runs back down
    // to it, the reverse of a shadow ray.
    const QVector<QPair<QVector3D, QVector3D>> rays{
        {QVector3D(2.5f, 2, -1.3f), QVector3D(0, -1, 0)},
        {QVector3D(0, 0.5336f, 1.8329f), QVector3D(0, -1.0336f, -1.8329f).normalized()},
        {QVector3D(-20, ref::terrainHeight(QVector3D(-20, 0, -6)), -6) + 2.0f * ref::sunDir(), -ref::sunDir()}};
    for (const auto &ray : rays) {
        const ref::March full = ref::raymarch(ray.first, ray.second);
        // The hit must lie farther than 0.6, so that a limit 0.5 short of it is still a positive
        // distance.
        QVERIFY2(full.ground && full.dist > 0.6f, qPrintable(QString::number(full.dist)));
        QVector<EvalCase> cases;
        // Case 0 puts the limit half a unit behind the hit, case 1 half a unit before it; the
        // checks below use this order.
        for (float far : {full.dist + 0.5f, full.dist - 0.5f})
            cases.append({v4(ray.first), v4(ray.second), {far, 0, 0, 0}});
        // Both overloads run in one program on the same input, so their results can be compared
        // exactly instead of within a tolerance.
        const QVector<QVector4D> hits = evaluate(QStringLiteral(
            "Intersection limited, unlimited;\n"
            "RaymarchScene(a.xyz, b.xyz, c.x, limited);\n"
            "RaymarchScene(a.xyz, b.xyz, unlimited);\n"
            "return vec4(limited.m_dist, limited.m_objId, unlimited.m_dist, unlimited.m_objId);"), cases);
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits[0].x(), hits[0].z()); // short of the limit: the very same march
        QCOMPARE(hits[0].y(), 1.0f);
        QCOMPARE(hits[1].x(), 20.0f);
        QCOMPARE(hits[1].y(), 0.0f);
    }
}

void TestShaderFunctions::sunShadow_data()
{
    QTest::addColumn<QVector3D>("point");
    QTest::addColumn<float>("shadow");
    // Puts the point on the reference's terrain, so the start lies on the surface up to rounding.
    auto onGround = [](float x, float z) { return QVector3D(x, ref::terrainHeight(QVector3D(x, 0, z)), z); };
    QTest::newRow("high in the air") << QVector3D(0, 3, 0) << 1.0f;
    QTest::newRow("deep under the ground") << QVector3D(0, -3, 0) << 0.0f;
    QTest::newRow("ground facing the sun") << onGround(-20, -6) << 1.0f;
    QTest::newRow("ground behind a hill") << onGround(1.2f, 2.61f) << 0.0f;
    QTest::newRow("water over the river bed") << QVector3D(-20, 0, ref::riverMeander(-20)) << 1.0f;
}

void TestShaderFunctions::sunShadow()
{
    QFETCH(QVector3D, point);
    QFETCH(float, shadow);
    // The reference agrees, with a margin that rounding cannot cross.
    const float distance = ref::sunShadowDistance(point);
    // A shadowed row needs a reference distance below 1.8, a lit one above 1.95. A row between the
    // two would hang on rounding and fails here, before the shader's answer counts.
    QVERIFY2(shadow == 0.0f ? distance < 1.8f : distance > 1.95f, qPrintable(QString::number(distance)));

    const QVector4D result = evaluateOne(QStringLiteral("return vec4(GetSunShadow(a.xyz), 0.0, 0.0, 0.0);"),
                                         {v4(point), {}, {}});
    // The shadow is hard, exactly 0 or 1, so no tolerance is needed.
    QCOMPARE(result.x(), shadow);
}

void TestShaderFunctions::flowRate()
{
    // Deep water on the centre line, against the reference.
    const QVector<float> deep{-20.0f, -19.23f, -16.92f};
    QVector<EvalCase> cases;
    for (float x : deep)
        cases.append({{x, ref::riverMeander(x), 0, 0}, {}, {}});
    // xy is the flow, z the foam, and w the flow distance, which is positive in water and negative
    // on dry ground.
    const QString body = QStringLiteral("return vec4(GetFlowRate(a.xy), GetFlowDistance(a.xy));");
    const QVector<QVector4D> results = evaluate(body, cases);
    QCOMPARE(results.size(), deep.size());
    for (int i = 0; i < deep.size(); ++i) {
        // Confirms that the chosen points really are in deep water before they are compared.
        QVERIFY(results[i].w() > 0.2f);
        COMPARE_NEAR(results[i].toVector3D(), ref::flowRate(cases[i].a.toVector2D()), 2e-3f);
    }

    // Dry ground on the centre line: the plain formula has a negative base
    // there; the flow is that of the water's edge, full foam.
    const QVector4D dry = evaluateOne(body, {{-18.46f, ref::riverMeander(-18.46f), 0, 0}, {}, {}});
    // Confirms that the point is dry. GLSL leaves pow undefined for a negative base, so a result
    // that is a number there has to come from a guard.
    QVERIFY(dry.w() < 0.0f);
    QVERIFY(allFinite(dry));
    QCOMPARE(dry.z(), 1.0f);

    // A slope or a flow of zero has no direction: it counts as neither
    // with nor against the other.
    const QVector4D directions = evaluateOne(
        QStringLiteral("return vec4(NormalizeOrZero(vec2(0.0)), NormalizeOrZero(a.xy));"), {{3, -4, 0, 0}, {}, {}});
    // A plain normalize divides by the length, here 0. The second half shows the ordinary case:
    // (3, -4) has length 5 and becomes (0.6, -0.8).
    QCOMPARE(directions.toVector2D(), QVector2D(0, 0));
    QVERIFY(near(directions.z(), 0.6f, 1e-6f) && near(directions.w(), -0.8f, 1e-6f));

    // Defined everywhere, flat spots and dry hills included.
    const QVector<QVector4D> grid = m_gpu->render(ShaderEvaluator::sceneSource() + QStringLiteral(
        "void main()\n{\n"
        "    vec2 q = vec2(-40.0 + gl_FragCoord.x * 80.0 / 128.0, -10.0 + gl_FragCoord.y * 20.0 / 64.0);\n"
        "    gl_FragColor = vec4(GetFlowRate(q), 0.0);\n"
        "}\n"), QSize(128, 64));
    // The grid covers x from -40 to 40 in steps of 0.625 and z from -10 to 10 in steps of 0.3125.
    QCOMPARE(grid.size(), 128 * 64);
    for (const QVector4D &flow : grid) {
        QVERIFY(allFinite(flow));
        QVERIFY(flow.z() <= 1.0f);
    }
}

// At fract(time) 0.5 only phase 0 shows, at 0 only phase 1, each unshifted:
// the phase that restarts has weight 0. Across the restart nothing jumps.
void TestShaderFunctions::waterPhases()
{
    // xy is the place on the water and zw the flow there; the last place has no flow at all.
    const QVector<QVector4D> places{{0.3f, 0.8f, 0.4f, -0.2f}, {-7.1f, 2.2f, 0.05f, 0.6f}, {12.5f, -3.3f, 0.0f, 0.0f}};
    QVector<EvalCase> cases;
    for (const QVector4D &place : places)
        for (float time : {3.5f, 3.0f, 17.5f, 18.0f})
            cases.append({place, {0.2f, time, 0, 0}, {}});

    // Builds by hand the one phase that should show: a sample without any shift, placed by the
    // hash of the whole part of the time, and returns the differences from the blended functions.
    // The vertical part shrinks with the flow: for a flow of (0.4, -0.2) the dot product is 0.2,
    // so 2.5 / (1 + 1) gives 1.25.
    const QVector<QVector4D> results = evaluate(QStringLiteral(
        "vec4 flowing = SampleFlowingNormal(a.xy, a.zw, b.x, b.y);\n"
        "float pattern = SampleFlowingFoam(a.xy, a.zw, b.y);\n"
        "vec2 uv = a.xy + Hash2(floor(b.y));\n"
        "float vertical = 2.5 / (1.0 + 5.0 * dot(a.zw, a.zw));\n"
        "vec4 alone = SampleWaterNormal(uv, vec2(0.0), vertical, b.x);\n"
        "return vec4(length(flowing.xyz - normalize(alone.xyz)), flowing.w - alone.w,\n"
        "            pattern - SampleWaterFoam(uv, vec2(0.0)), length(flowing.xyz));"), cases);
    QCOMPARE(results.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const QString at = QStringLiteral("case %1, time %2").arg(i).arg(cases[i].b.y());
        // The first three components are differences and must vanish; the fourth is the length of
        // the blended normal, checked below to be 1.
        QVERIFY2(results[i].x() < 1e-5f && std::abs(results[i].y()) < 1e-5f && std::abs(results[i].z()) < 1e-5f,
                 qPrintable(at));
        QVERIFY(near(results[i].w(), 1.0f, 1e-5f));
    }

    // Just before and after a restart: the pattern moves on smoothly
    // although the restarting phase gets a new placement.
    QVector<EvalCase> restarts;
    // Time 5 with a margin of 0.001 gives samples at 4.999 and 5.001. The whole part, and with it
    // the placement, changes from 4 to 5 in between.
    for (const QVector4D &place : places)
        restarts.append({place, {0.2f, 5.0f, 1e-3f, 0}, {}});
    const QVector<QVector4D> jumps = evaluate(QStringLiteral(
        "vec4 n0 = SampleFlowingNormal(a.xy, a.zw, b.x, b.y - b.z);\n"
        "vec4 n1 = SampleFlowingNormal(a.xy, a.zw, b.x, b.y + b.z);\n"
        "float before = SampleFlowingFoam(a.xy, a.zw, b.y - b.z);\n"
        "float after = SampleFlowingFoam(a.xy, a.zw, b.y + b.z);\n"
        "return vec4(length(n1.xyz - n0.xyz), abs(n1.w - n0.w), abs(after - before),\n"
        "            length(Hash2(b.y) - Hash2(b.y - 1.0)));"), restarts);
    QCOMPARE(jumps.size(), restarts.size());
    for (const QVector4D &jump : jumps) {
        // The last component shows that the two placements differ by more than 0.05, so the small
        // steps here come from the weights and not from placements that happen to be close.
        QVERIFY(jump.x() < 0.02f && jump.y() < 0.02f && jump.z() < 0.02f);
        QVERIFY(jump.w() > 0.05f); // the placement itself does jump
    }
}

void TestShaderFunctions::waterNormalFoam_data()
{
    QTest::addColumn<float>("foam");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("warp");
    QTest::addColumn<float>("flattening");
    // In these rows gain is 0.75 + 0.25 foam and warp is 0.25 - 1.5 foam: foam 0.3 gives 0.825 and
    // -0.2. The flattening falls from 1 to 0.25 and is the same at 0.3 and 0.5.
    QTest::newRow("no foam") << 0.0f << 0.75f << 0.25f << 1.0f;
    QTest::newRow("0.1") << 0.1f << 0.775f << 0.1f << 0.5f;
    QTest::newRow("0.3") << 0.3f << 0.825f << -0.2f << 0.25f;
    QTest::newRow("most foam") << 0.5f << 0.875f << -0.5f << 0.25f;
}

void TestShaderFunctions::waterNormalFoam()
{
    QFETCH(float, foam);
    QFETCH(float, gain);
    QFETCH(float, warp);
    QFETCH(float, flattening);
    const float vertical = 1.7f;
    const QVector<QVector4D> places{{0.37f, -1.21f, 0.02f, -0.01f}, {-8.6f, 4.4f, -0.3f, 0.15f}};
    QVector<EvalCase> cases;
    for (const QVector4D &place : places)
        cases.append({place, {vertical, foam, gain, warp}, {}});

    // Height: the noise value of the octaves with this gain and warp, times the flattening.
    const QVector<QVector4D> heights = evaluate(QStringLiteral(
        "vec4 s = SampleWaterNormal(a.xy, a.zw, b.x, b.y);\n"
        "vec3 n = FBM_DXY(20.0 * a.xy, 20.0 * a.zw, b.z, b.w);\n"
        "return vec4(s.w, n);"), cases);
    QCOMPARE(heights.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const QVector3D n(heights[i].y(), heights[i].z(), heights[i].w());
        QVERIFY(near(heights[i].x(), flattening * n.z(), 1e-6f));
        // The raw noise is itself held against the reference, since the other checks would not
        // notice an error shared by both shader calls.
        COMPARE_NEAR(n, ref::fbmDxy(20.0f * places[i].toVector2D(), QVector2D(20.0f * places[i].z(), 20.0f * places[i].w()), gain, warp), 2e-3f);

        // Normal: towards up by the flattening, the slopes as they are.
        const QVector4D normal = evaluateOne(QStringLiteral("return SampleWaterNormal(a.xy, a.zw, b.x, b.y);"), cases[i]);
        // The two slopes of the noise go to x and z, with the vertical part as y.
        const QVector3D tilted = QVector3D(n.x(), vertical, n.y()).normalized();
        // A blend between straight up and the tilted normal: flattening 1 keeps the tilted one,
        // 0.25 takes three quarters of up.
        const QVector3D expected = (QVector3D(0, 1, 0) * (1.0f - flattening) + tilted * flattening).normalized();
        COMPARE_NEAR(normal.toVector3D(), expected, 1e-5f);
    }
}

// The ripples fade with the distance between neighbouring pixels.
void TestShaderFunctions::waterFootprint()
{
    const QVector<float> footprints{0.0f, 0.01f, 0.05f, 0.2f};
    QVector<EvalCase> cases;
    for (float footprint : footprints)
        cases.append({{1.37f, -2.21f, footprint, 0}, {}, {}});
    // The offset quad * a.z makes neighbouring pixels sample places a.z apart, which is what the
    // sampler takes as its footprint. The second component is the noise without any fading, for
    // comparison.
    const QVector<QVector4D> results = evaluate(QStringLiteral(
        "vec4 s = SampleWaterNormal(a.xy + quad * a.z, vec2(0.0), 2.5, 0.0);\n"
        "return vec4(s.w, FBM_DXY(20.0 * a.xy, vec2(0.0), 0.75, 0.25).z, s.y, 0.0);"), cases);
    QCOMPARE(results.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        // At a footprint of 0 the full height stays. At 0.01 the factor is 1 / 1.2, about 0.83; at
        // 0.05 it is 1 / 6; at 0.2 only 1 / 81.
        const float detail = 1.0f / (1.0f + 2000.0f * footprints[i] * footprints[i]);
        QVERIFY2(near(results[i].x(), detail * results[i].y(), 1e-4f),
                 qPrintable(QStringLiteral("footprint %1: height %2 of %3").arg(footprints[i]).arg(results[i].x()).arg(results[i].y())));
        if (i > 0)
            QVERIFY(results[i].z() > results[i - 1].z()); // normal closer to up
    }
}

void TestShaderFunctions::shapedFoam()
{
    const QVector<float> raw{0.0f, 0.2f, 0.5f, 0.8f, 2.0f / 3.0f + 0.2f, 1.0f};
    QVector<EvalCase> cases;
    for (float r : raw)
        cases.append({{r, 0, 0, 0}, {}, {}});
    const QVector<QVector4D> shaped = evaluate(QStringLiteral("return vec4(GetShapedFoam(a.x));"), cases);
    QCOMPARE(shaped.size(), raw.size());
    // The curve is half the square of 1.5 (raw - 0.2), with the bracketed part held between 0 and
    // 1. Raw 0.5 gives 0.45 and so about 0.101. At 2/3 + 0.2 it reaches the top, 0.5, and stays
    // there up to raw 1.
    const QVector<float> expected{0.0f, 0.0f, 0.5f * 0.45f * 0.45f, 0.5f * 0.9f * 0.9f, 0.5f, 0.5f};
    for (int i = 0; i < raw.size(); ++i)
        QVERIFY2(near(shaped[i].x(), expected[i], 1e-5f), qPrintable(QString::number(shaped[i].x())));
}

void TestShaderFunctions::waterPoint_data()
{
    QTest::addColumn<QVector3D>("dir");
    // A 0 in this column asks the test to work out the distance from the eye's height; the eye is
    // not known here.
    QTest::addColumn<float>("plane"); // distance to the plane y = 0, or the far limit
    QTest::addColumn<bool>("adjusted");
    QTest::newRow("steeply down") << QVector3D(0.3f, -0.5f, 0.1f).normalized() << 0.0f << true;
    QTest::newRow("shallow") << QVector3D(1.0f, -0.05f, 0.2f).normalized() << 0.0f << true;
    // The slopes -0.05 and -0.008 lie on the two sides of the limit below which the distance is
    // left alone. Dividing by so small a dir.y would move the point very far.
    QTest::newRow("nearly level") << QVector3D(1.0f, -0.008f, 0.0f).normalized() << 0.0f << false;
    QTest::newRow("rising") << QVector3D(1.0f, 0.2f, 0.0f).normalized() << 20.0f << false;
}

// The plane hit, then its distance lengthened as if the surface lay lower
// by 0.04 (1 - wave height), for rays that are not nearly level.
void TestShaderFunctions::waterPoint()
{
    QFETCH(QVector3D, dir);
    QFETCH(float, plane);
    QFETCH(bool, adjusted);
    const QVector3D eye(-4.0f, 0.6f, ref::riverMeander(-4.0f));
    // For the steep ray this is 0.6 / 0.845, about 0.71. For the nearly level one it is about 75,
    // so the plane is hit well past the march's far limit of 20.
    if (plane == 0.0f)
        plane = eye.y() / -dir.y();
    // GetWaterPoint changes the distance inside water, so the traced value is saved before the
    // call.
    const QVector4D water = evaluateOne(QStringLiteral(
        "Intersection water;\n"
        "TraceWater(a.xyz, b.xyz, water);\n"
        "float traced = water.m_dist;\n"
        "vec2 rate;\n"
        "float foam;\n"
        "vec4 normalAndHeight = GetWaterPoint(b.xyz, water, rate, foam);\n"
        "return vec4(traced, water.m_dist, normalAndHeight.w, foam);"), {v4(eye), v4(dir), {}});
    QVERIFY(allFinite(water));
    QVERIFY2(near(water.x(), plane, 1e-4f * plane), qPrintable(QString::number(water.x())));
    // dir.y is negative for rays that meet the water, so the subtraction makes the distance
    // longer. On the steep ray a wave height of 0 adds 0.04 / 0.845, about 0.047, and a height of
    // 1 adds nothing.
    const float expected = adjusted ? water.x() - 0.04f * (1.0f - water.z()) / dir.y() : water.x();
    QVERIFY2(near(water.y(), expected, 1e-4f * expected),
             qPrintable(QStringLiteral("%1, expected %2").arg(water.y()).arg(expected)));
    // The upper end is the largest value that GetShapedFoam gives.
    QVERIFY(water.w() >= 0.0f && water.w() <= 0.5f);
}

void TestShaderFunctions::waterExtinction_data()
{
    QTest::addColumn<float>("path");
    QTest::newRow("0") << 0.0f;
    QTest::newRow("0.25") << 0.25f;
    QTest::newRow("1") << 1.0f;
    QTest::newRow("20") << 20.0f;
}

void TestShaderFunctions::waterExtinction()
{
    QFETCH(float, path);
    const QVector4D e = evaluateOne(QStringLiteral("return vec4(GetWaterExtinction(a.x), 0.0);"), {{path, 0, 0, 0}, {}, {}});
    // Red lasts longest and blue fades first: after a path of 0.25 about 0.59, 0.54 and 0.39 are
    // left, after 1 only 0.125, 0.082 and 0.024. A path of 0 leaves the light whole.
    const QVector3D expected(std::exp2(-3.0f * path), std::exp2(-3.6f * path), std::exp2(-5.4f * path));
    COMPARE_NEAR(e.toVector3D(), expected, 1e-6f);
}

void TestShaderFunctions::skyColour()
{
    // Entries 1 and 2, the horizon and straight down, are used by index at the end of the test, so
    // new directions belong after them.
    const QVector<QVector3D> dirs{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, ref::sunDir(), -ref::sunDir(),
                                  QVector3D(0.3f, 0.4f, -0.8f).normalized()};
    QVector<EvalCase> cases;
    for (QVector3D dir : dirs)
        cases.append({v4(dir), {}, {}});
    const QVector<QVector4D> sky = evaluate(QStringLiteral("return vec4(GetSkyColour(a.xyz), 0.0);"), cases);
    QCOMPARE(sky.size(), dirs.size());
    for (int i = 0; i < dirs.size(); ++i)
        COMPARE_NEAR(sky[i].toVector3D(), ref::skyColour(dirs[i]), 1e-5f);
    // Straight down and at the horizon the gradient is at its lower colour.
    COMPARE_NEAR(sky[2].toVector3D() - sky[1].toVector3D(),
                 ref::skyColour(dirs[2]) - ref::skyColour(dirs[1]), 1e-5f);
}

void TestShaderFunctions::sunLight_data()
{
    QTest::addColumn<QVector3D>("normal"); // null: the half vector, a mirror's normal
    QTest::addColumn<QVector3D>("view");
    QTest::addColumn<float>("gloss");
    QTest::addColumn<float>("shadow");
    const QVector3D up(0, 1, 0);
    const QVector3D view = QVector3D(0.3f, 0.8f, -0.2f).normalized();
    QTest::newRow("rough, seen from above") << up << up << 0.0f << 1.0f;
    QTest::newRow("in shadow") << up << view << 0.5f << 0.0f;
    QTest::newRow("glossy, off the mirror direction") << up << QVector3D(1, 0.5f, 0).normalized() << 0.9f << 1.0f;
    QTest::newRow("tilted, half glossy") << QVector3D(-0.4f, 1, 0.3f).normalized() << view << 0.5f << 1.0f;
    QTest::newRow("mirror direction, gloss 0.99") << QVector3D() << view << 0.99f << 1.0f;
    QTest::newRow("mirror direction, gloss 1") << QVector3D() << view << 1.0f << 1.0f;
    // Level wet ground at the sun's mirror angle: NdotH is exactly 1, the
    // highlight formula 0/0.
    const QVector3D L = ref::sunDir();
    // The view is the sun's direction mirrored about up, so x and z cancel in the sum of the two
    // and the half vector is straight up, equal to the normal.
    QTest::newRow("level mirror at the sun's angle, gloss 1") << up << QVector3D(-L.x(), L.y(), -L.z()) << 1.0f << 1.0f;
    // The normal's dot product with the sun's direction is negative here, about -0.67. Clamped to
    // 0, it leaves neither diffuse nor specular light.
    QTest::newRow("facing away from the sun") << QVector3D(0.8f, 0.2f, -0.2f).normalized() << view << 0.3f << 1.0f;
}

void TestShaderFunctions::sunLight()
{
    QFETCH(QVector3D, normal);
    QFETCH(QVector3D, view);
    QFETCH(float, gloss);
    QFETCH(float, shadow);
    // When c.x is set, the normal is computed in the shader as the half vector, so it carries the
    // GPU's own rounding. The sky light is added to two fresh values, to show that it changes the
    // diffuse part and leaves the specular one at 0.
    const QVector4D light = evaluateOne(QStringLiteral(
        "vec3 V = normalize(b.xyz);\n"
        "Surface s;\n"
        "s.m_pos = vec3(0.0);\n"
        "s.m_normal = c.x > 0.5 ? normalize(V + GetSunDir()) : normalize(a.xyz);\n"
        "s.m_albedo = vec3(1.0);\n"
        "s.m_specR0 = vec3(0.001);\n"
        "s.m_gloss = a.w;\n"
        "s.m_specScale = 1.0;\n"
        "vec3 diffuse = vec3(0.0);\n"
        "vec3 specular = vec3(0.0);\n"
        "AddSunLight(s, V, b.w, diffuse, specular);\n"
        "vec3 sky = vec3(0.0);\n"
        "vec3 unchanged = vec3(0.0);\n"
        "AddSkyLight(s, sky, unchanged);\n"
        "return vec4(diffuse.x, specular.x, sky.z, length(unchanged));"),
        {v4(normal, gloss), v4(view, shadow), {normal.isNull() ? 1.0f : 0.0f, 0, 0, 0}});

    const QVector3D L = ref::sunDir();
    // Repeats the choice made by c.x in the shader, so that both sides use the same normal.
    const QVector3D N = normal.isNull() ? (view + L).normalized() : normal;
    const QVector3D H = (view + L).normalized();
    auto clamp01 = [](float x) { return std::min(std::max(x, 0.0f), 1.0f); };
    const float NdotL = clamp01(QVector3D::dotProduct(L, N));
    const float NdotV = clamp01(QVector3D::dotProduct(view, N));
    const float NdotH = clamp01(QVector3D::dotProduct(N, H));
    const float alpha = 1.0f - gloss, alpha2 = alpha * alpha;
    // With gloss 0.99 at the mirror direction, alpha2 is 0.0001 and so is d, which makes D about
    // 3183. The highlight is that sharp, so small errors in NdotH count for much.
    const float d = NdotH * NdotH * (alpha2 - 1.0f) + 1.0f;
    // At gloss 1 the formula is 0 everywhere but at NdotH = 1, where it is 0/0: 0 there too.
    const float D = alpha2 > 0.0f ? alpha2 / (3.14159f * d * d) : 0.0f;
    // The 0.0001 keeps the divisor above 0 when both x and k are 0, as at gloss 1 with light along
    // the surface.
    auto GIV = [](float x, float k) { return 1.0f / ((x + 0.0001f) * (1.0f - k) + k); };
    const float specular = 5.0f * D * GIV(NdotL, alpha / 2) * GIV(NdotV, alpha / 2) * NdotL * shadow;

    QVERIFY(allFinite(light));
    QVERIFY2(near(light.x(), 5.0f * NdotL * shadow, 1e-5f), qPrintable(QString::number(light.x())));
    // The tolerance is mostly relative, one percent, because the peaks reach into the thousands
    // while other rows expect almost nothing.
    QVERIFY2(near(light.y(), specular, 1e-4f + 0.01f * specular),
             qPrintable(QStringLiteral("specular %1, expected %2").arg(light.y()).arg(specular)));
    // Sky light runs from 0.4 for a normal pointing down to 1 for one pointing up.
    QVERIFY(near(light.z(), 0.3f * N.y() + 0.7f, 1e-5f));
    QCOMPARE(light.w(), 0.0f);
}

void TestShaderFunctions::fresnel_data()
{
    QTest::addColumn<QVector3D>("view");
    QTest::addColumn<QVector3D>("normal");
    QTest::addColumn<float>("gloss");
    QTest::addColumn<float>("expected"); // with R0 = 0.01
    const QVector3D up(0, 1, 0);
    const QVector3D slanted = QVector3D(0.3f, 0.4f, 0.5f).normalized();
    QTest::newRow("head on") << up << up << 1.0f << 0.01f;
    QTest::newRow("grazing, mirror") << QVector3D(1, 0, 0) << up << 1.0f << 1.0f;
    // With gloss 0 the grazing part is multiplied by 0, so a rough surface keeps R0 even edge on.
    QTest::newRow("grazing, rough") << QVector3D(1, 0, 0) << up << 0.0f << 0.01f;
    // R0 plus the rest times (1 - cosine)^5 times gloss^20. The cosine is 0.5, so this is 0.01 +
    // 0.99 * 0.03125 * 0.358, about 0.021.
    QTest::newRow("60 degrees") << QVector3D(std::sqrt(0.75f), 0.5f, 0) << up << 0.95f
                                << 0.01f + 0.99f * std::pow(0.5f, 5.0f) * std::pow(0.95f, 20.0f);
    // A cosine just above 1 would make 1 - cosine negative, and GLSL leaves pow undefined for a
    // negative base.
    QTest::newRow("cosine rounded above 1") << slanted << slanted << 1.0f << 0.01f;
    // The cosine is -1 and counts as 0, so the angle term is at its full 1 and only gloss^20,
    // about 0.12, reduces it.
    QTest::newRow("from behind") << QVector3D(0, -1, 0) << up << 0.9f << 0.01f + 0.99f * std::pow(0.9f, 20.0f);
}

void TestShaderFunctions::fresnel()
{
    QFETCH(QVector3D, view);
    QFETCH(QVector3D, normal);
    QFETCH(float, gloss);
    QFETCH(float, expected);
    const QVector4D f = evaluateOne(QStringLiteral("return vec4(GetFresnel(a.xyz, b.xyz, vec3(0.01), a.w), 0.0);"),
                                    {v4(view, gloss), v4(normal), {}});
    COMPARE_NEAR(f.toVector3D(), QVector3D(expected, expected, expected), 1e-5f);
}

// A unit vector dotted with itself can round just above 1, and a half
// vector dotted with itself to exactly 1: over many directions the Fresnel
// term and a mirror's highlight stay numbers.
void TestShaderFunctions::roundingNearOne()
{
    // Each pixel is another view direction, once around and from near the horizon to almost
    // straight up: 4096 chances for rounding to go the wrong way.
    const QSize grid(64, 64);
    // 0.99999994 is the largest float below 1. Its alpha2 is about 4e-15, which is lost when 1 is
    // subtracted, so the highlight's divisor can become 0 although alpha2 itself is not.
    const QVector<QVector4D> results = m_gpu->render(ShaderEvaluator::sceneSource() + QStringLiteral(
        "void main()\n{\n"
        "    vec2 angles = gl_FragCoord.xy / 64.0 * vec2(6.2831853, 1.5);\n"
        "    vec3 V = normalize(vec3(cos(angles.x) * cos(angles.y), sin(angles.y) + 0.01, sin(angles.x) * cos(angles.y)));\n"
        "    vec3 N = normalize(V + GetSunDir());\n"
        "    Surface s;\n"
        "    s.m_pos = vec3(0.0);\n"
        "    s.m_normal = N;\n"
        "    s.m_albedo = vec3(1.0);\n"
        "    s.m_specR0 = vec3(0.01);\n"
        "    s.m_specScale = 1.0;\n"
        "    vec3 diffuse = vec3(0.0);\n"
        "    vec3 mirror = vec3(0.0);\n"
        "    s.m_gloss = 1.0;\n"
        "    AddSunLight(s, V, 1.0, diffuse, mirror);\n"
        "    vec3 nearMirror = vec3(0.0);\n"
        "    s.m_gloss = 0.99999994;\n"
        "    AddSunLight(s, V, 1.0, diffuse, nearMirror);\n"
        "    gl_FragColor = vec4(GetFresnel(V, V, vec3(0.01), 1.0).x, GetFresnel(N, N, vec3(0.01), 1.0).x,\n"
        "                        mirror.x, nearMirror.x);\n"
        "}\n"), grid);
    QCOMPARE(results.size(), grid.width() * grid.height());
    for (const QVector4D &r : results) {
        // This is the only demand on the fourth value, the highlight just below gloss 1: it may be
        // huge but must be finite.
        QVERIFY(allFinite(r));
        QVERIFY(near(r.x(), 0.01f, 1e-6f) && near(r.y(), 0.01f, 1e-6f));
        // At gloss exactly 1 the highlight is left out altogether, which sunLight() expects as
        // well.
        QCOMPARE(r.z(), 0.0f);
    }
}

void TestShaderFunctions::envColour()
{
    const QVector<QVector4D> inputs{{0, 1, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 1}, {0, -1, 0, 1}};
    // With a.w at 0 the mix runs from 0 straight down to 1 straight up, with 0.5 at the level.
    // With a.w at 1 the swing about 0.5 is halved, to 0.25 and 0.75.
    const QVector<float> mixes{1.0f, 0.0f, 0.5f, 0.75f, 0.25f}; // towards the sky above
    QVector<EvalCase> cases;
    for (const QVector4D &in : inputs)
        cases.append({in, {}, {}});
    const QVector<QVector4D> env = evaluate(QStringLiteral("return vec4(GetEnvColour(a.xyz, a.w), 0.0);"), cases);
    QCOMPARE(env.size(), inputs.size());
    const QVector3D floor(0.3f, 0.2f, 0.2f), above(0.4f, 2.0f, 4.0f);
    for (int i = 0; i < inputs.size(); ++i)
        COMPARE_NEAR(env[i].toVector3D(), floor * (1.0f - mixes[i]) + above * mixes[i], 1e-5f);
}

// A texture of one colour: the triplanar blend is that colour squared,
// whatever the normal; the normal is the ground's.
void TestShaderFunctions::surfaceInfo()
{
    // With one colour throughout, neither the place nor the filtering matters, so only the
    // blending weights can change the result.
    QImage plain(4, 4, QImage::Format_RGB32);
    plain.fill(qRgb(128, 64, 255));
    m_gpu->setTexture(plain);
    QVector<EvalCase> cases;
    for (QVector2D xz : {QVector2D(0.3f, 0.2f), QVector2D(-20.0f, -6.0f), QVector2D(1.2f, 2.61f), QVector2D(7.7f, -3.1f)})
        cases.append({{xz.x(), ref::terrainHeight(QVector3D(xz.x(), 0, xz.y())), xz.y(), 0}, {}, {}});
    // A run returns a single vec4, so the same opening lines are used for three programs that each
    // read other members of the surface.
    const QString surface = QStringLiteral(
        "Intersection hit;\n"
        "hit.m_dist = 1.0;\n"
        "hit.m_objId = OBJ_ID_GROUND;\n"
        "hit.m_pos = a.xyz;\n"
        "Surface s;\n"
        "GetSurfaceInfo(hit, s);\n");
    const QVector<QVector4D> albedo = evaluate(surface + QStringLiteral("return vec4(s.m_albedo, s.m_gloss);"), cases);
    const QVector<QVector4D> normal = evaluate(surface + QStringLiteral("return vec4(s.m_normal, s.m_specScale);"), cases);
    const QVector<QVector4D> specR0 = evaluate(surface + QStringLiteral("return vec4(s.m_specR0, length(s.m_pos - a.xyz));"), cases);
    // The texture is put back before the first check, because a failing check leaves the function
    // and the plain image would stay set for later tests.
    m_gpu->setTexture(QImage());
    QCOMPARE(albedo.size(), cases.size());
    QCOMPARE(normal.size(), cases.size());
    QCOMPARE(specR0.size(), cases.size());

    const QVector3D colour(128 / 255.0f, 64 / 255.0f, 1.0f);
    for (int i = 0; i < cases.size(); ++i) {
        // The channels 128, 64 and 255 become about 0.252, 0.063 and 1. Weights that did not add
        // up to 1 would show here as a darker or brighter colour.
        COMPARE_NEAR(albedo[i].toVector3D(), colour * colour, 2e-3f);
        QCOMPARE(albedo[i].w(), 0.0f);
        QCOMPARE(normal[i].w(), 1.0f);
        COMPARE_NEAR(specR0[i].toVector3D(), QVector3D(0.001f, 0.001f, 0.001f), 1e-7f);
        QCOMPARE(specR0[i].w(), 0.0f);

        // Three points on the ground around the hit.
        const QVector3D p = cases[i].a.toVector3D();
        auto ground = [](QVector3D q) { return QVector3D(q.x(), ref::terrainHeight(q), q.z()); };
        // Three corners of a square with sides of 0.002 around the hit, each lifted onto the
        // terrain.
        const QVector3D q1 = ground(p + 0.001f * QVector3D(1, 0, -1));
        const QVector3D q2 = ground(p + 0.001f * QVector3D(-1, 0, 1));
        const QVector3D q3 = ground(p + 0.001f * QVector3D(-1, 0, -1));
        // The order of the factors decides the sign: this one gives a positive y, so the normal
        // points out of the ground. Swapped, it would point down.
        const QVector3D expected = QVector3D::crossProduct(q1 - q2, q3 - q2).normalized();
        COMPARE_NEAR(normal[i].toVector3D(), expected, 2e-3f);
        QVERIFY(normal[i].y() > 0.0f);
    }
}

void TestShaderFunctions::tonemap()
{
    // The range goes far beyond what a picture needs, since a curve that divides two large numbers
    // could overflow there. The three channels get x, 2x and x / 2, so a curve that mixed channels
    // would fail.
    const QVector<float> inputs{0.0f, 0.02f, 0.5f, 1.0f, 10.0f, 1000.0f, 1e6f};
    QVector<EvalCase> cases;
    for (float x : inputs)
        cases.append({{x, 2.0f * x, 0.5f * x, 0}, {}, {}});
    const QVector<QVector4D> mapped = evaluate(QStringLiteral("return vec4(Tonemap(a.xyz), 0.0);"), cases);
    QCOMPARE(mapped.size(), inputs.size());
    QCOMPARE(mapped[0].toVector3D(), QVector3D(0, 0, 0));
    for (int i = 0; i < inputs.size(); ++i) {
        const QVector3D x = cases[i].a.toVector3D();
        const QVector3D expected = ref::tonemap(x);
        COMPARE_NEAR(mapped[i].toVector3D(), expected, 1e-5f);
        // Even at 1e6 the curve stays below 1; wholePicture() builds its upper limit on that.
        QVERIFY(mapped[i].x() < 1.0f && mapped[i].y() < 1.0f);
    }
}

void TestShaderFunctions::vignetting_data()
{
    QTest::addColumn<QVector2D>("uv");
    QTest::addColumn<float>("factor");
    QTest::newRow("centre") << QVector2D(0.5f, 0.5f) << 1.0f;
    QTest::newRow("left edge") << QVector2D(0.0f, 0.5f) << 0.6f;
    QTest::newRow("top edge") << QVector2D(0.5f, 1.0f) << 0.6f;
    QTest::newRow("bottom left corner") << QVector2D(0.0f, 0.0f) << 0.2f;
    QTest::newRow("top right corner") << QVector2D(1.0f, 1.0f) << 0.2f;
    // The rows fit 1 - 1.6 times the squared distance from the centre: here 0.0625 + 0.0625 gives
    // 0.8, an edge has 0.25 and gives 0.6, a corner 0.5 and gives 0.2.
    QTest::newRow("between") << QVector2D(0.75f, 0.25f) << 0.8f;
}

void TestShaderFunctions::vignetting()
{
    QFETCH(QVector2D, uv);
    QFETCH(float, factor);
    const QVector4D v = evaluateOne(QStringLiteral("return vec4(ApplyVignetting(a.xy, vec3(1.0, 2.0, 0.5)), 0.0);"),
                                    {{uv, 0, 0}, {}, {}});
    COMPARE_NEAR(v.toVector3D(), factor * QVector3D(1.0f, 2.0f, 0.5f), 1e-6f);
}

void TestShaderFunctions::skyPixelColour_data()
{
    QTest::addColumn<QVector3D>("dir");
    QTest::addColumn<float>("disc"); // share of the sun disc's full colour
    const QVector3D sun = ref::sunDir();
    // A unit vector at right angles to the sun, so that turning by the angle rim in their plane
    // gives a direction with a cosine of exactly 0.9997 to the sun, up to rounding.
    const QVector3D across = QVector3D::crossProduct(sun, QVector3D(0, 1, 0)).normalized();
    const float rim = std::acos(0.9997f); // half-way through the disc's soft edge
    QTest::newRow("straight up") << QVector3D(0, 1, 0) << 0.0f;
    QTest::newRow("rising, away from the sun") << QVector3D(1, 0.6f, -0.3f).normalized() << 0.0f;
    QTest::newRow("into the sun") << sun << 1.0f;
    QTest::newRow("rim of the sun") << (sun * std::cos(rim) + across * std::sin(rim)).normalized() << 0.5f;
}

// Sky pixels get their colour from the fog alone, plus the sun's disc seen
// through the fog of distance 100.
void TestShaderFunctions::skyPixelColour()
{
    QFETCH(QVector3D, dir);
    QFETCH(float, disc);
    // The eye is at 1.5, above the highest ground, and the rows' directions rise, so these rays
    // reach the sky.
    const QVector4D colour = evaluateOne(QStringLiteral("return vec4(GetSceneColour(a.xyz, b.xyz), 0.0);"),
                                         {{0.0f, 1.5f, 0.0f, 0.0f}, v4(dir), {}});
    // The factors are written out here with four digits, so this check allows 0.1. The one against
    // the reference below is much tighter, and loosens only where the sun's disc makes the colour
    // large.
    const QVector3D fogged = ref::skyColour(dir) * QVector3D(0.6464f, 0.6077f, 0.5647f);
    COMPARE_NEAR(colour.toVector3D(), fogged + disc * QVector3D(125.0f, 37.6f, 22.1f), 0.1f);
    COMPARE_NEAR(colour.toVector3D(), ref::skyPixelColour(dir), 1e-3f * std::max(1.0f, 125.0f * disc));
}

// No negative output: the colour buffer stores -0.1 as 0.
void TestShaderFunctions::blackSceneGivesBlack()
{
    const QString source = stubbedSceneSource(QString());
    QVERIFY(!source.isEmpty());
    ViewInputs view;
    view.size = QSize(8, 4);
    // An 8-bit buffer holds values from 0 to 1 only, so it clamps what the shader writes, as a
    // window's buffer would.
    const QVector<QVector4D> stored = m_gpu->render(source, view.size, viewUniforms(view), GL_RGBA8);
    QCOMPARE(stored.size(), 32);
    for (const QVector4D &pixel : stored)
        QCOMPARE(pixel, QVector4D(0, 0, 0, 1));
    // Rendered again without that format, the negative value survives and shows that the 0 above
    // comes from the buffer and not from the shader.
    const QVector<QVector4D> unclamped = m_gpu->render(source, view.size, viewUniforms(view));
    QCOMPARE(unclamped.size(), 32);
    // The scene is black, so the vignette has nothing to scale and any pixel would do.
    COMPARE_NEAR(unclamped[13].toVector3D(), QVector3D(-0.1f, -0.1f, -0.1f), 1e-6f);
}

void TestShaderFunctions::screenStrips_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("count");
    QTest::newRow("one screen") << 0 << 1;
    QTest::newRow("left of two") << 0 << 2;
    QTest::newRow("right of two") << 1 << 2;
    QTest::newRow("middle of three") << 1 << 3;
}

// With a constant scene colour only the vignette varies: it follows the
// pixel's place in the whole picture, then comes the output curve.
void TestShaderFunctions::screenStrips()
{
    QFETCH(int, screen);
    QFETCH(int, count);
    ViewInputs view;
    view.size = QSize(10, 6);
    view.screen = screen;
    view.screenCount = count;
    // Three different channels, so that swapped or merged ones cannot pass.
    view.sceneColour = QVector3D(0.2f, 0.5f, 1.0f);
    const QVector<QVector4D> pixels = m_gpu->render(stubbedSceneSource(QString()), view.size, viewUniforms(view));
    QCOMPARE(pixels.size(), 60);
    for (int y = 0; y < view.size.height(); ++y) {
        for (int x = 0; x < view.size.width(); ++x) {
            // The strip's number is added before dividing by the count: the first pixel of the
            // right of two screens is at (1 + 0.05) / 2 = 0.525, just past the middle of the whole
            // picture.
            const QVector2D uv((screen + (x + 0.5f) / view.size.width()) / count, (y + 0.5f) / view.size.height());
            // The order matters: the colour is tripled and darkened by the vignette before the
            // tone curve, and only then stretched by 1.1 and lowered by 0.1.
            const QVector3D expected = 1.1f * ref::tonemap(3.0f * view.sceneColour * ref::vignette(uv))
                - QVector3D(0.1f, 0.1f, 0.1f);
            const QVector4D pixel = pixels[y * view.size.width() + x];
            COMPARE_NEAR(pixel.toVector3D(), expected, 1e-5f);
            QCOMPARE(pixel.w(), 1.0f);
        }
    }
}

void TestShaderFunctions::camera_data()
{
    QTest::addColumn<float>("time");
    for (float t : {0.0f, 11.4f, 25.0f, 60.0f, 123.4f, 1000.0f})
        QTest::newRow(QByteArray::number(t)) << t;
}

void TestShaderFunctions::camera()
{
    QFETCH(float, time);
    ViewInputs view;
    view.size = QSize(4, 2);
    view.time = time;
    // The stub has recorded the eye, and the added line writes it out in place of the colour, so
    // the pixels carry the camera's position.
    const QVector<QVector4D> pixels = m_gpu->render(
        stubbedSceneSource(QStringLiteral("    gl_FragColor = vec4(g_testEye, 1.0);")), view.size, viewUniforms(view));
    QCOMPARE(pixels.size(), 8);
    const QVector3D eye = pixels[0].toVector3D();
    // The eye may not depend on the pixel; only the rays do.
    for (const QVector4D &pixel : pixels)
        QCOMPARE(pixel.toVector3D(), eye);
    if (time == 0.0f)
        COMPARE_NEAR(eye, QVector3D(0.0f, 0.5336f, 1.8329f), 1e-4f);
    QVector3D expected, target;
    ref::camera(time, expected, target);
    COMPARE_NEAR(eye, expected, 1e-3f);
    // Above the water's plane at y = 0, and by the next check also at least 0.2 above the ground
    // below, less a small allowance for rounding.
    QVERIFY(eye.y() > 0.0f);
    QVERIFY(eye.y() >= ref::terrainHeight(eye) + 0.2f - 1e-3f);
}

// At t = 0: the middle of the picture looks at the target, world -x on the
// right, up at the top.
void TestShaderFunctions::cameraRays()
{
    ViewInputs view;
    // Odd sides give the picture a true middle pixel, (2, 1), whose ray must be the camera's
    // forward direction.
    view.size = QSize(5, 3);
    const QVector<QVector4D> rays = m_gpu->render(
        stubbedSceneSource(QStringLiteral("    gl_FragColor = vec4(g_testDir, 1.0);")), view.size, viewUniforms(view));
    QCOMPARE(rays.size(), 15);
    // Rows count from the bottom as in GL, so y = 2 is the top row.
    auto ray = [&](int x, int y) { return rays[y * 5 + x].toVector3D(); };

    QVector3D eye, target;
    ref::camera(0.0f, eye, target);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            COMPARE_NEAR(ray(x, y), ref::cameraRay(QVector2D((x + 0.5f) / 5, (y + 0.5f) / 3), 5.0f / 3.0f, eye, target), 1e-5f);

    // Eye and target are written out as numbers, so this check does not lean on the reference's
    // camera.
    const QVector3D forward = (QVector3D(0, -0.5f, 0) - QVector3D(0, 0.5336f, 1.8329f)).normalized();
    COMPARE_NEAR(ray(2, 1), forward, 1e-4f);
    QVERIFY(ray(4, 1).x() < -0.3f && ray(0, 1).x() > 0.3f);
    QVERIFY(ray(2, 2).y() > ray(2, 1).y() && ray(2, 0).y() < ray(2, 1).y());
    // Focal length 2: the top middle pixel's ray is atan(w.y / 2) above the centre's.
    const float wy = 2.0f * 2.5f / 3.0f - 1.0f;
    // The top row's centre is at wy = 2/3, so the angle is atan(1/3), about 0.32 radians. A
    // different focal length would change it.
    QVERIFY(near(std::acos(QVector3D::dotProduct(ray(2, 2), forward)), std::atan(wy / 2.0f), 1e-4f));
}

void TestShaderFunctions::wholePicture_data()
{
    QTest::addColumn<float>("time");
    QTest::addColumn<int>("texture");
    QTest::newRow("t = 0, Grass") << 0.0f << 0;
    QTest::newRow("t = 11.4, Snow") << 11.4f << 3;
    QTest::newRow("t = 37.7, Lichen") << 37.7f << 1;
    QTest::newRow("t = 123.4, Soil") << 123.4f << 4;
    QTest::newRow("t = 500.25, Snow") << 500.25f << 3;
}

// The whole scene, unclamped: every pixel a number within the output
// curve's range, none NaN or infinite, wherever the camera is.
void TestShaderFunctions::wholePicture()
{
    QFETCH(float, time);
    QFETCH(int, texture);
    // The texture number selects the image among the program's resources.
    m_gpu->setTexture(QImage(QStringLiteral(":/iChannel%1.png").arg(texture)));
    ViewInputs view;
    view.size = QSize(96, 54);
    view.time = time;
    const QVector<QVector4D> pixels = m_gpu->render(ShaderEvaluator::sceneSource()
        + QStringLiteral("void main()\n{\n    sceneMain();\n}\n"), view.size, viewUniforms(view));
    // Put back before the checks, since a failing one would leave the function with the picture's
    // texture still set.
    m_gpu->setTexture(QImage());
    QCOMPARE(pixels.size(), 96 * 54);
    for (int i = 0; i < pixels.size(); ++i) {
        const QVector4D &pixel = pixels[i];
        const QString at = QStringLiteral("pixel (%1, %2): %3").arg(i % 96).arg(i / 96).arg(text(pixel.toVector3D()));
        QVERIFY2(allFinite(pixel), qPrintable(at));
        // The tone curve gives values from 0 up to but not including 1, and 1.1 times that less
        // 0.1 runs from -0.1 to just under 1. The small extra at the lower end is for rounding.
        for (int c = 0; c < 3; ++c)
            QVERIFY2(pixel[c] >= -0.1f - 1e-6f && pixel[c] < 1.0f, qPrintable(at));
        QCOMPARE(pixel.w(), 1.0f);
    }
}

// Creates the application object before the tests run, which the GL context made in initTestCase()
// needs.
QTEST_MAIN(TestShaderFunctions)
#include "tst_shader_functions.moc"
