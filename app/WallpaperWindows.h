#pragma once

#include "app/HackOptions.h"
#include "app/PowerSource.h"
#include "app/SessionLock.h"
#include "app/StripWindows.h"
#include "view/settings/TextureChoice.h"

#include <QList>
#include <QScopedPointer>

class QScreen;
class X11Blanking;
class X11Coverage;

// The wallpaper's windows, one per screen under every other window, the
// picture cut into strips as the saver's (StripWindows), and asleep when no
// one can see them. On Wayland they are background layer-shell surfaces
// that take no input, and a surface the compositor does not draw gets no
// frame callbacks and so draws nothing. On X11 they are desktop windows kept
// at the bottom; a window covered whole or under a full-screen window draws
// nothing (X11Coverage), and none draws while the server has blanked the
// screen (X11Blanking). None draws while the login manager reports the
// session locked (SessionLock), nor on battery unless the options say so.
// Waking, they draw the current moment of their one clock. A texture chosen
// in the settings dialog while they run shows at once, unless the command
// line named one.
class WallpaperWindows
{
public:
    explicit WallpaperWindows(const HackOptions &options);
    ~WallpaperWindows();

    void layOut(const QList<QScreen *> &screens);

private:
    RiverWindow *make(QScreen *screen, int index, int count) const;
    void show(RiverWindow *window) const;
    void laidOut();
    bool isSeen(RiverWindow *window) const;
    void wakeOrSleep();
    void setTexture(int texture);

    HackOptions m_options;
    StripWindows m_strips;
    PowerSource m_power;
    SessionLock m_lock;
    TextureChoice m_texture;
    QScopedPointer<X11Coverage> m_coverage;
    QScopedPointer<X11Blanking> m_blanking;
};
