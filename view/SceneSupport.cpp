/*
 * Reads what the current OpenGL context can do and judges whether that is enough for the scene.
 * ofCurrentContext() collects the driver's strings and abilities and turns its GLSL text into two
 * numbers. shortfall() compares that Offer with the needed version and returns nothing or a line
 * for the log. Whatever could not be read keeps the Offer's zeros and false, which count as not
 * enough.
 */
#include "view/SceneSupport.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

namespace {

const int neededGlslMajor = 1;
const int neededGlslMinor = 10;

QByteArray glString(QOpenGLFunctions *gl, GLenum name)
{
    const auto *text = reinterpret_cast<const char *>(gl->glGetString(name));
    // A name the context does not know is an error to clear, not a string.
    if (!text) {
        while (gl->glGetError() != GL_NO_ERROR) {
        }
        return QByteArray();
    }
    return QByteArray(text);
}

// Minor versions are held as two digits, so 1 and 10 give "1.10", and a minor of 0 is padded to
// "00".
QString glslText(int major, int minor)
{
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

// The first "major.minor" in a text, digits on both sides of the dot. By hand:
// the Windows build's Qt leaves regular expressions out.
bool firstVersion(const QString &text, QString &major, QString &minor)
{
    // Index just past the run of digits that begins at the given place, or the place itself when
    // no digit stands there.
    const auto digitsFrom = [&text](int at) {
        while (at < text.size() && text.at(at).isDigit())
            ++at;
        return at;
    };
    for (int start = 0; start < text.size(); ++start) {
        // Only the first digit of a run is tried: a later one would end at the same character and
        // fail the same way.
        if (!text.at(start).isDigit() || (start > 0 && text.at(start - 1).isDigit()))
            continue;
        const int dot = digitsFrom(start);
        // The length test covers both reads after it, so text ending in "3" or "3." is turned down
        // without reading past its end.
        if (dot + 1 < text.size() && text.at(dot) == QLatin1Char('.') && text.at(dot + 1).isDigit()) {
            major = text.mid(start, dot - start);
            minor = text.mid(dot + 1, digitsFrom(dot + 1) - dot - 1);
            return true;
        }
    }
    return false;
}

} // namespace

namespace SceneSupport {

Offer ofCurrentContext()
{
    Offer offer;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return offer;
    QOpenGLFunctions *gl = context->functions();
    offer.version = glString(gl, GL_VERSION);
    offer.renderer = glString(gl, GL_RENDERER);
    offer.vendor = glString(gl, GL_VENDOR);
    offer.shaderPrograms = QOpenGLShaderProgram::hasOpenGLShaderPrograms(context);
    offer.framebufferObjects = QOpenGLFramebufferObject::hasOpenGLFramebufferObjects();
    // GLSL 1.10 came with OpenGL 2.0; older contexts may answer the name with
    // an error or a version their driver cannot keep.
    if (context->format().version() >= qMakePair(2, 0)) {
        // "1.20", "4.60 NVIDIA", "OpenGL ES GLSL ES 1.00": the first number.
        QString major, minor;
        // Without a readable version both numbers stay 0, which shortfall() reports as "no GLSL".
        if (firstVersion(QString::fromLatin1(glString(gl, GL_SHADING_LANGUAGE_VERSION)), major, minor)) {
            offer.glslMajor = major.toInt();
            // "1.1" is 1.10, as the version's two digits are meant.
            offer.glslMinor = minor.size() == 1 ? minor.toInt() * 10 : minor.left(2).toInt();
        }
    }
    return offer;
}

QString shortfall(const Offer &offer, bool needsFramebuffers)
{
    // Pairs compare the major number first: (3, 0) passes against (1, 10), while (1, 0), read from
    // "1.00", falls short.
    const bool glslEnough = qMakePair(offer.glslMajor, offer.glslMinor)
        >= qMakePair(neededGlslMajor, neededGlslMinor);
    if (offer.shaderPrograms && glslEnough && (offer.framebufferObjects || !needsFramebuffers))
        return QString();

    const QString version = offer.version.isEmpty() ? QStringLiteral("unknown") : QString::fromLatin1(offer.version);
    const QString renderer = offer.renderer.isEmpty() ? QStringLiteral("unknown") : QString::fromLatin1(offer.renderer);
    const QString glsl = offer.glslMajor == 0 ? QStringLiteral("no GLSL")
                                              : QStringLiteral("GLSL %1").arg(glslText(offer.glslMajor, offer.glslMinor));
    QStringList offered;
    offered << (offer.shaderPrograms ? QStringLiteral("shader programs") : QStringLiteral("no shader programs"))
            << glsl
            << (offer.framebufferObjects ? QStringLiteral("framebuffer objects")
                                         : QStringLiteral("no framebuffer objects"));
    QString needed = QStringLiteral("shader programs, GLSL %1").arg(glslText(neededGlslMajor, neededGlslMinor));
    needed += needsFramebuffers ? QStringLiteral(" and framebuffer objects") : QString();
    // One arg() call fills all four places in a single pass, so a percent sign and digit inside a
    // driver's string is not taken for a place to fill.
    return QStringLiteral("OpenGL too old for the river: the driver offers OpenGL %1 (%2) with %3; Corvane needs %4")
        .arg(version, renderer, offered.join(QStringLiteral(", ")), needed);
}

QString noContext()
{
    return QStringLiteral("No OpenGL for the river: the driver makes no context; Corvane needs shader programs, GLSL %1")
        .arg(glslText(neededGlslMajor, neededGlslMinor));
}

}
