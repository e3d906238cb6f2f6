#include "view/DriverProbe.h"

#include "view/ViewSamples.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace {

DriverProbe::Findings probe()
{
    DriverProbe::Findings found;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (context.create() && context.makeCurrent(&surface)) {
        found.context = true;
        found.offer = SceneSupport::ofCurrentContext();
        found.renderer = found.offer.renderer;
        found.vendor = found.offer.vendor;
        found.shortfall = SceneSupport::shortfall(found.offer, false);
        found.framebufferShortfall = SceneSupport::shortfall(found.offer, true);
        context.doneCurrent();
    } else {
        found.shortfall = SceneSupport::noContext();
        found.framebufferShortfall = found.shortfall;
    }
    found.samples = ViewSamples::forRenderer(found.renderer, found.vendor);
    return found;
}

}

namespace DriverProbe {

const Findings &findings()
{
    static const Findings found = probe();
    return found;
}

}
