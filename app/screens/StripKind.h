#pragma once

class QScreen;
class RiverWindow;

// What kind of window StripWindows keeps, and how it is shown: the saver's
// cover the screens, the wallpaper's lie under them.
class StripKind
{
public:
    virtual ~StripKind() = default;

    // A new window for strip index of count on the screen; placed and shown
    // afterwards.
    virtual RiverWindow *make(QScreen *screen, int index, int count) = 0;
    // Shows a window the first time it is laid out.
    virtual void show(RiverWindow *window) = 0;
    // The screens are changing: a layout follows once they settle.
    virtual void screensChanging() {}
    // After each layout, every window shown.
    virtual void laidOut() {}
    // Whether a window takes part in the group's frames.
    virtual bool drawn(RiverWindow *window) const
    {
        (void)window;
        return true;
    }
};
