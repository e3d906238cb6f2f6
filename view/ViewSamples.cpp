#include "view/ViewSamples.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

const int gpuSamples = 4;
const int mostSamples = 16;

struct Probed
{
    bool done = false;
    QByteArray renderer = "unknown";
    QByteArray vendor;
};

Probed &probed()
{
    static Probed result;
    return result;
}

}

namespace ViewSamples {

bool isSoftwareRenderer(const QByteArray &renderer, const QByteArray &vendor)
{
    const QByteArray name = renderer.toLower();
    for (const char *software : {"llvmpipe", "softpipe", "swiftshader", "software", "swrast",
                                 "basic render driver"})
        if (name.contains(software))
            return true;
    // Windows' own OpenGL 1.1 renderer.
    return name.contains("gdi generic") && vendor.toLower().contains("microsoft");
}

int forRenderer(const QByteArray &renderer, const QByteArray &vendor)
{
    return isSoftwareRenderer(renderer, vendor) ? 0 : gpuSamples;
}

void probe()
{
    Probed &result = probed();
    if (result.done)
        return;
    result.done = true;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return;
    QOpenGLFunctions *gl = context.functions();
    result.renderer = reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER));
    result.vendor = reinterpret_cast<const char *>(gl->glGetString(GL_VENDOR));
    context.doneCurrent();
}

QByteArray renderer()
{
    return probed().renderer;
}

int count()
{
    const QByteArray text = qgetenv("CORVANE_SAMPLES");
    if (!text.isEmpty()) {
        bool ok = false;
        const int samples = text.toInt(&ok);
        if (ok && samples >= 0 && samples <= mostSamples)
            return samples;
        qWarning("Corvane: CORVANE_SAMPLES=%s ignored: expected 0 to %d", text.constData(), mostSamples);
    }
    probe();
    return forRenderer(probed().renderer, probed().vendor);
}

}
