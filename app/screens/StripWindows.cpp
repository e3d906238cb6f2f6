#include "app/screens/StripWindows.h"

#include "app/screens/SaverScreens.h"
#include "view/surfaces/RiverWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Long enough to take in the events of one replug, short enough that a new
// monitor shows the user's desktop only for a moment.
constexpr int settleMilliseconds = 250;

void place(RiverWindow *window, QScreen *screen)
{
    // Separate X screens all sit at (0, 0): the geometry alone cannot pick one.
    if (window->screen() != screen)
        window->setScreen(screen);
    // Always, even where the geometry already seems to match: what a window
    // reports before it is shown is a default, not a place.
    window->setGeometry(screen->geometry());
}

} // namespace

StripWindows::StripWindows(StripKind &kind)
    : m_kind(kind)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, [this] { layOut(QGuiApplication::screens()); });

    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        scheduleLayout();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &StripWindows::screenRemoved);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &StripWindows::scheduleLayout);
}

StripWindows::~StripWindows() = default;

void StripWindows::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &StripWindows::scheduleLayout);
}

void StripWindows::scheduleLayout()
{
    m_kind.screensChanging();
    m_settle.start();
}

// The window of a screen that went away would sit where no screen is: hide it
// at once, the rest waits for the burst to settle.
void StripWindows::screenRemoved(QScreen *screen)
{
    for (const Strip &strip : qAsConst(m_strips))
        if (strip.screen == screen)
            strip.window->hide();
    scheduleLayout();
}

QSharedPointer<RiverWindow> StripWindows::windowFor(QScreen *screen) const
{
    for (const Strip &strip : m_strips)
        if (strip.screen == screen)
            return strip.window;
    return {};
}

QList<RiverWindow *> StripWindows::windows() const
{
    QList<RiverWindow *> windows;
    for (const Strip &strip : m_strips)
        windows.append(strip.window.data());
    return windows;
}

void StripWindows::regroup()
{
    QList<RiverWindow *> drawn;
    for (const Strip &strip : qAsConst(m_strips))
        if (m_kind.drawn(strip.window.data()))
            drawn.append(strip.window.data());
    m_frames.setWindows(drawn);
    m_frames.setRunning(!drawn.isEmpty());
}

void StripWindows::layOut(const QList<QScreen *> &unordered)
{
    m_settle.stop();
    const QList<QScreen *> screens = saverScreens(unordered);

    // All windows are placed before any new one is shown, as at the start.
    QList<Strip> strips;
    for (int index = 0; index < screens.size(); ++index) {
        QScreen *screen = screens.at(index);
        QSharedPointer<RiverWindow> window = windowFor(screen);
        if (window) {
            window->river().setStrip(index, screens.size());
        } else {
            window.reset(m_kind.make(screen, index, screens.size()));
            // The group's tick alone paces it, even while the group leaves it out.
            window->setGrouped(true);
        }
        place(window.data(), screen);
        strips.append({screen, window});
    }
    // Dropping the last reference deletes the windows of screens that are gone.
    m_strips = strips;
    regroup();

    for (const Strip &strip : qAsConst(m_strips))
        if (!strip.window->isVisible())
            m_kind.show(strip.window.data());
    m_kind.laidOut();
}
