#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

typedef struct _XDisplay Display;
typedef unsigned long XWindowId;

// Windows of an X display as other programs see them: host windows made for
// a program to draw into, and what that program put inside them.
class XWindows
{
public:
    explicit XWindows(const QString &display);
    ~XWindows();

    bool isOpen() const { return m_display != nullptr; }
    XWindowId root(int screen = -1) const;

    // A mapped window filled with one colour, a child of the given parent (default: the root).
    XWindowId create(const QRect &geometry, XWindowId parent = 0);
    // A mapped window no window manager handles (override-redirect), above
    // every other, as a screen locker's.
    XWindowId createUnmanaged(const QRect &geometry);
    // Asks the window manager to show the window full screen, or not.
    void setFullScreen(XWindowId window, bool fullScreen);
    void resize(XWindowId window, const QSize &size);
    void destroy(XWindowId window);

    std::vector<XWindowId> children(XWindowId window) const;
    // The first mapped child, or 0.
    XWindowId shownChild(XWindowId parent) const;
    bool isShown(XWindowId window) const;
    // Relative to the parent; null when the window is gone.
    QRect geometry(XWindowId window) const;
    // What the window shows, as the server holds it.
    QImage grab(XWindowId window) const;
    // The process the toolkit labels the window with; 0 without a label.
    qint64 ownerPid(XWindowId window) const;

private:
    Display *m_display = nullptr;
};

// Distinct colours in a picture: a scene has many, a blank area one.
int colourCount(const QImage &image);
