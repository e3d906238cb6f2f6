/*
 * Runs shader text in an offscreen OpenGL context and hands the results back as float vectors.
 * evaluate() wraps a function body in a generated main, packs its cases into uniform arrays and
 * passes the source to render(), which builds the program, draws one quad into a framebuffer and
 * reads the pixels. The constructor makes the context current and render() relies on that, as it
 * does not do so itself. The texture from setTexture() stays in use for later renders until it is
 * replaced.
 */
#include "ShaderEvaluator.h"

#include "view/passes/QvGeometryRectangle.h"

#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

namespace {

QString readResource(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}

ShaderEvaluator::ShaderEvaluator()
{
    m_surface.create();
    // Either step failing leaves m_valid false, and render() then returns no pixels.
    m_valid = m_context.create() && m_context.makeCurrent(&m_surface);
}

ShaderEvaluator::~ShaderEvaluator()
{
    // The texture's GL object can only be freed while its context is current, so it goes before
    // doneCurrent().
    m_texture.reset();
    m_context.doneCurrent();
}

void ShaderEvaluator::setTexture(const QImage &image)
{
    m_texture.reset();
    if (image.isNull())
        return;
    // As the view loads it: linear filtering, repeating.
    m_texture.reset(new QOpenGLTexture(image, QOpenGLTexture::GenerateMipMaps));
    m_texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
}

QString ShaderEvaluator::sceneSource()
{
    QString source = readResource(QStringLiteral(":/fragment.glsl"));
    // A plain text match: the scene's shader must spell its main exactly so, or it would clash
    // with the main appended after it.
    source.replace(QStringLiteral("void main()"), QStringLiteral("void sceneMain()"));
    return source;
}

QVector<QVector4D> ShaderEvaluator::evaluate(const QString &body, const QVector<EvalCase> &cases)
{
    const int count = cases.size();
    // Case i owns columns 2i and 2i + 1: for case 3 the pixel centres 6.5 and 7.5 halve to 3.25
    // and 3.75, both cut to 3. The arg() calls apply to the literal alone, so percent signs in the
    // scene's source stay untouched; the body goes in last for the same reason.
    const QString source = sceneSource() + QStringLiteral(
        "\nuniform vec4 uA[%1];\nuniform vec4 uB[%1];\nuniform vec4 uC[%1];\n"
        "vec4 Evaluate(vec4 a, vec4 b, vec4 c, vec2 quad)\n{\n%2\n}\n"
        "void main()\n{\n"
        "    int i = int(gl_FragCoord.x * 0.5);\n"
        "    vec2 quad = mod(floor(gl_FragCoord.xy), 2.0);\n"
        "    gl_FragColor = Evaluate(uA[i], uB[i], uC[i], quad);\n"
        "}\n").arg(count).arg(body);

    QVector<QVector4D> a, b, c;
    for (const EvalCase &one : cases) {
        a.append(one.a);
        b.append(one.b);
        c.append(one.c);
    }
    const QVector<QVector4D> pixels = render(source, QSize(2 * count, 2), [&](QOpenGLShaderProgram &program) {
        program.setUniformValueArray("uA", a.constData(), count);
        program.setUniformValueArray("uB", b.constData(), count);
        program.setUniformValueArray("uC", c.constData(), count);
    });

    QVector<QVector4D> results;
    // The bottom row comes first, so index 2i is the lower left pixel of block i. A failed render
    // gives no pixels and so no results.
    for (int i = 0; i < count && 2 * i < pixels.size(); ++i)
        results.append(pixels[2 * i]);
    return results;
}

QVector<QVector4D> ShaderEvaluator::render(const QString &fragmentSource, QSize size,
                                           const std::function<void(QOpenGLShaderProgram &)> &setUniforms,
                                           unsigned internalFormat)
{
    if (!m_valid)
        return {};
    QOpenGLShaderProgram program;
    // The chain stops at the first step that fails, and the log is taken after it either way.
    const bool built = program.addShaderFromSourceFile(QOpenGLShader::Vertex, QStringLiteral(":/vertex.glsl"))
        && program.addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource)
        && program.link() && program.bind();
    m_log = program.log();
    if (!built)
        return {};
    if (setUniforms)
        setUniforms(program);

    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D, internalFormat);
    target.bind();
    QOpenGLFunctions *gl = m_context.functions();
    // After the framebuffer, whose set-up binds its own texture.
    if (m_texture)
        m_texture->bind(0);
    else
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glViewport(0, 0, size.width(), size.height());

    // The view's own quad, scaled from the unit square to the whole viewport
    // under identity matrices.
    QvGeometryRectangle quad;
    quad.initialize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glScaled(2.0, 2.0, 1.0);
    quad.draw();
    glPopMatrix();

    QVector<QVector4D> pixels(size.width() * size.height());
    // Read while the target is still bound; each pixel's four floats fill one QVector4D.
    gl->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_FLOAT, pixels.data());
    target.release();
    program.release();
    return pixels;
}
