#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Whether the login manager (logind, over the system bus) reports this
// session locked: its LockedHint, which screen lockers set through it. The
// session is the one XDG_SESSION_ID names, or else the process's own. Where
// there is no system bus or no login manager, never locked.
class SessionLock : public QObject
{
    Q_OBJECT

public:
    // changed: called when the answer of isLocked changes.
    explicit SessionLock(const std::function<void()> &changed);

    bool isLocked() const { return m_locked; }

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    QString sessionPath() const;

    std::function<void()> m_changed;
    bool m_locked = false;
};
