// The pass that draws the scene smaller and spreads it over the view: what it
// draws, and what it does when the driver refuses its shader or its buffer.
#include "view/passes/QvGeometryRectangle.h"
#include "view/passes/ScaledPass.h"

#include "support/pictures/PictureMeasures.h"

#include <QtTest>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {

const QRgb magenta = qRgb(255, 0, 255);

// A spreading shader with a syntax error, and one whose function has no body,
// which compiles but does not link.
const QByteArray notCompiling = "varying vec2 place;\nvoid main()\n{\n    gl_FragColor = vec4(place, ;\n}\n";
const QByteArray notLinking = "varying vec2 place;\nvec4 spread(vec2 place);\n"
                              "void main()\n{\n    gl_FragColor = spread(place);\n}\n";

}

class TestScaledPass : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void spreadsSmallerFrame();
    void refusedShader_data();
    void refusedShader();
    void refusedFramebuffer();

private:
    // Runs the pass into m_target, cleared to magenta, with a scene that is
    // plain green; counts the scene's draws.
    bool drawInto(ScaledPass &pass, const QSize &pixels, double scale);
    GLuint boundFramebuffer();

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QOpenGLFunctions *m_gl = nullptr;
    QScopedPointer<QvGeometryRectangle> m_quad;
    QScopedPointer<QOpenGLFramebufferObject> m_target;
    QSize m_sceneFrame;
    int m_sceneDraws = 0;
};

void TestScaledPass::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
    m_gl = m_context.functions();
    m_quad.reset(new QvGeometryRectangle);
    m_quad->initialize();
    m_target.reset(new QOpenGLFramebufferObject(64, 48));
    QVERIFY(m_target->isValid());
}

void TestScaledPass::init()
{
    m_sceneDraws = 0;
    m_sceneFrame = QSize();
    QVERIFY(m_target->bind());
    m_gl->glViewport(0, 0, 64, 48);
    m_gl->glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
}

void TestScaledPass::cleanupTestCase()
{
    m_target.reset();
    m_quad.reset();
    m_context.doneCurrent();
}

bool TestScaledPass::drawInto(ScaledPass &pass, const QSize &pixels, double scale)
{
    return pass.draw(m_target->handle(), pixels, scale, *m_quad, [this](const QSize &frame) {
        ++m_sceneDraws;
        m_sceneFrame = frame;
        m_gl->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        m_gl->glClear(GL_COLOR_BUFFER_BIT);
    });
}

GLuint TestScaledPass::boundFramebuffer()
{
    GLint bound = -1;
    m_gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return GLuint(bound);
}

void TestScaledPass::spreadsSmallerFrame()
{
    ScaledPass pass;
    QVERIFY(drawInto(pass, QSize(64, 48), 0.5));
    QCOMPARE(m_sceneDraws, 1);
    QCOMPARE(m_sceneFrame, QSize(32, 24));
    QCOMPARE(boundFramebuffer(), m_target->handle());
    QCOMPARE(PictureMeasures::pixelsOtherThan(m_target->toImage(), qRgb(0, 255, 0)), 0);
    QVERIFY(pass.failure().isEmpty());
    pass.release();
}

void TestScaledPass::refusedShader_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("does not compile") << notCompiling;
    QTest::newRow("does not link") << notLinking;
}

// The driver's own log, and nothing drawn: the caller draws at full size.
void TestScaledPass::refusedShader()
{
    QFETCH(QByteArray, source);
    QByteArray driverLog;
    {
        QOpenGLShaderProgram program;
        const bool built = program.addShaderFromSourceCode(QOpenGLShader::Fragment, source) && program.link();
        QVERIFY(!built);
        driverLog = program.log().toLatin1();
        QVERIFY(!driverLog.trimmed().isEmpty());
    }

    ScaledPass pass(source);
    QVERIFY(!drawInto(pass, QSize(64, 48), 0.5));
    QCOMPARE(m_sceneDraws, 0);
    QCOMPARE(boundFramebuffer(), m_target->handle());
    QCOMPARE(PictureMeasures::pixelsOtherThan(m_target->toImage(), magenta), 0);
    const QByteArray failure = pass.failure();
    QVERIFY2(failure.contains("shader") && failure.contains(driverLog.trimmed()), failure.constData());

    // Built once: the next frame fails the same way without another try.
    QVERIFY(!drawInto(pass, QSize(64, 48), 0.5));
    QCOMPARE(pass.failure(), failure);
    pass.release();
}

// A buffer wider than the renderer allows is not complete: nothing is drawn,
// and a later size it can make works.
void TestScaledPass::refusedFramebuffer()
{
    GLint largest = 0;
    m_gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    QVERIFY(largest > 0);
    ScaledPass pass;
    const QSize tooWide(2 * largest, 2);
    QVERIFY(!drawInto(pass, tooWide, 0.75));
    QCOMPARE(m_sceneDraws, 0);
    QCOMPARE(boundFramebuffer(), m_target->handle());
    QCOMPARE(PictureMeasures::pixelsOtherThan(m_target->toImage(), magenta), 0);
    const QByteArray failure = pass.failure();
    QVERIFY2(failure.contains(QByteArray::number(largest * 3 / 2) + "x2") && failure.contains("not complete"),
             failure.constData());

    QVERIFY(drawInto(pass, QSize(64, 48), 0.5));
    QCOMPARE(PictureMeasures::pixelsOtherThan(m_target->toImage(), qRgb(0, 255, 0)), 0);
    pass.release();
}

QTEST_MAIN(TestScaledPass)
#include "tst_scaledpass.moc"
