#pragma once

#include "core/Answer.h"

#include <QHash>
#include <QObject>

class QScreen;
struct wl_registry;
struct org_kde_kwin_dpms;
struct org_kde_kwin_dpms_manager;

// Which outputs a Wayland compositor has put to sleep, from KWin's DPMS
// interface (org_kde_kwin_dpms), one state an output, on the toolkit's own
// connection so that each screen's wl_output is the one the toolkit shows
// windows on. A compositor without the interface, or an output that does not
// support DPMS, is never asleep.
class WaylandDpms : public QObject
{
    Q_OBJECT

public:
    explicit WaylandDpms(QObject *parent = nullptr);
    ~WaylandDpms() override;

    bool isAsleep(QScreen *screen) const;

    // The protocol's listeners; data is the object, or the output's state.
    static void announced(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void withdrawn(void *data, wl_registry *registry, uint32_t name);
    static void supported(void *data, org_kde_kwin_dpms *dpms, uint32_t supported);
    static void mode(void *data, org_kde_kwin_dpms *dpms, uint32_t mode);
    static void done(void *data, org_kde_kwin_dpms *dpms);

signals:
    void changed();

private:
    struct Output
    {
        org_kde_kwin_dpms *dpms = nullptr;
        bool supported = false;
        uint32_t mode = 0; // pending until done
        Answer asleep;
    };

    void follow(QScreen *screen);
    void forget(QScreen *screen);

    wl_registry *m_registry = nullptr;
    uint32_t m_managerName = 0;
    org_kde_kwin_dpms_manager *m_manager = nullptr;
    QHash<QScreen *, Output *> m_outputs;
};
