#pragma once

#include "core/settings/TextureChoice.h"
#include "core/command/Command.h"
#include "app/screens/StripKind.h"
#include "app/screens/StripWindows.h"
#include "core/Platform.h"

#include <QList>

class QScreen;
class Visibility;

// The wallpaper's windows, one per screen under every other window, the
// picture cut into strips as the saver's (StripWindows). On Wayland they are
// background layer-shell surfaces that take no input; on X11, desktop
// windows kept at the bottom. Which of them draw, Visibility decides; waking, they draw the current moment of their one clock. A
// texture chosen in the settings dialog while they run shows at once,
// unless the command line named one.
class WallpaperWindows : public StripKind
{
public:
    // visibility: outlives this object. Where the platform has the layer
    // shell, the windows are background layer-shell surfaces.
    WallpaperWindows(const WallpaperOptions &options, Visibility &visibility, const Platform &platform);

    void layOut(const QList<QScreen *> &screens);

private:
    RiverWindow *make(QScreen *screen, int index, int count) override;
    void show(RiverWindow *window) override;
    void laidOut() override;
    bool drawn(RiverWindow *window) const override;
    void setTexture(int texture);

    WallpaperOptions m_options;
    Visibility &m_visibility;
    Platform m_platform;
    StripWindows m_strips;
    TextureChoice m_texture;
};
