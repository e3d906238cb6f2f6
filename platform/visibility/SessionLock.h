#pragma once

#include "core/Answer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Whether the login manager (logind, over the system bus) reports this
// session locked: its LockedHint, which screen lockers set through it. The
// session is the one XDG_SESSION_ID names, or else the process's own. Where
// there is no system bus or no login manager, never locked.
class SessionLock : public QObject
{
    Q_OBJECT

public:
    explicit SessionLock(QObject *parent = nullptr);

    bool isLocked() const { return m_locked.value(); }

signals:
    void changed();

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    QString sessionPath() const;

    Answer m_locked;
};
