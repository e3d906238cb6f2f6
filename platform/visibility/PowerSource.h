#pragma once

#include "core/Answer.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// Whether the machine runs on battery: UPower's answer over the system bus
// where that service runs, otherwise the kernel's power supplies
// (/sys/class/power_supply), read again every few seconds. On battery means
// no mains supply online and a battery of the system (not of a mouse)
// discharging. CORVANE_POWER_SUPPLY_DIR names another folder laid out like
// the kernel's, which is then read instead of asking UPower.
class PowerSource : public QObject
{
    Q_OBJECT

public:
    explicit PowerSource(QObject *parent = nullptr);

    bool onBattery() const { return m_onBattery.value(); }

    // What a folder of power supplies laid out like the kernel's says.
    static bool suppliesOnBattery(const QString &folder);

signals:
    void changed();

private slots:
    void upowerChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    bool watchUPower();

    QString m_folder;
    QTimer m_poll;
    Answer m_onBattery;
};
