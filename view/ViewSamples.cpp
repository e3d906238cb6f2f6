/*
 * Chooses the samples a pixel for the views. count() takes a valid CORVANE_SAMPLES first;
 * otherwise it passes the probe's renderer and vendor to forRenderer(), which gives software
 * renderers none.
 */
#include "view/ViewSamples.h"

#include "view/DriverProbe.h"
#include "core/log/Messages.h"

namespace {

const int gpuSamples = 4;
const int mostSamples = 16;

}

namespace ViewSamples {

bool isSoftwareRenderer(const QByteArray &renderer, const QByteArray &vendor)
{
    const QByteArray name = renderer.toLower();
    // Matched as lower-case substrings, since drivers add versions and other details around the
    // name.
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
    // Called for the probing alone; the findings are read again where they are needed.
    DriverProbe::findings();
}

QByteArray renderer()
{
    return DriverProbe::findings().renderer;
}

int count()
{
    const QByteArray text = qgetenv("CORVANE_SAMPLES");
    if (!text.isEmpty()) {
        bool ok = false;
        const int samples = text.toInt(&ok);
        // 0 is a valid choice and turns sampling off; "17" or "abc" gets the warning and then the
        // renderer's own choice.
        if (ok && samples >= 0 && samples <= mostSamples)
            return samples;
        // Through Qt's logging, whose handler a host or a test may have replaced.
        qWarning("%s", qPrintable(Messages::line(QStringLiteral("CORVANE_SAMPLES=%1 ignored: expected 0 to %2")
                                                      .arg(QString::fromLocal8Bit(text))
                                                      .arg(mostSamples))));
    }
    const DriverProbe::Findings &found = DriverProbe::findings();
    return forRenderer(found.renderer, found.vendor);
}

}
