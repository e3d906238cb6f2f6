/*
 * Makes a throwaway context on an offscreen surface, records what it offers and keeps the result
 * for the life of the process. A failed probe is kept too and not tried again.
 */
#include "view/DriverProbe.h"

#include "core/log/FailureLog.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace {

DriverProbe::Findings probe()
{
    DriverProbe::Findings found;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // A context can be created and still fail to become current; both cases count as having none.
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
    return found;
}

}

namespace DriverProbe {

const Findings &findings()
{
    // The static is initialized by the first call only, even when several threads make it at once.
    static const Findings found = probe();
    return found;
}

QString shortfall(bool needsFramebuffers)
{
    const Findings &found = findings();
    const QString line = needsFramebuffers ? found.framebufferShortfall : found.shortfall;
    // Outside the cached probe, so each call that finds a shortfall writes its line again.
    if (!line.isEmpty())
        FailureLog::write(line.toUtf8() + '\n');
    return line;
}

}
