#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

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
    // changed: called when the answer of onBattery changes.
    explicit PowerSource(const std::function<void()> &changed);

    bool onBattery() const { return m_onBattery; }

    // What a folder of power supplies laid out like the kernel's says.
    static bool suppliesOnBattery(const QString &folder);

private slots:
    void upowerChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    bool watchUPower();
    void set(bool onBattery);

    std::function<void()> m_changed;
    QString m_folder;
    QTimer m_poll;
    bool m_onBattery = false;
};
