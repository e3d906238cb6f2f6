/*
 * Sorts a copy of the list by left edge, then top; mirrored screens, equal in both, keep their
 * given order through the stable sort.
 */
#include "app/screens/SaverScreens.h"

#include <QScreen>

#include <algorithm>

QList<QScreen *> saverScreens(const QList<QScreen *> &screens)
{
    QList<QScreen *> ordered = screens;
    std::stable_sort(ordered.begin(), ordered.end(), [](QScreen *a, QScreen *b) {
        const QRect ga = a->geometry();
        const QRect gb = b->geometry();
        if (ga.left() != gb.left())
            return ga.left() < gb.left();
        return ga.top() < gb.top();
    });
    return ordered;
}
