#pragma once

#include "core/Answer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Whether GNOME has blanked the screen, over the session bus: mutter's
// displays in power save (DisplayConfig's PowerSaveMode other than on, as
// the power daemon sets it when it blanks), or the shell's shield up
// (org.gnome.ScreenSaver's ActiveChanged). Where neither name answers,
// never blanked.
class GnomeBlanking : public QObject
{
    Q_OBJECT

public:
    explicit GnomeBlanking(QObject *parent = nullptr);

    bool isBlanked() const { return m_blanked.value(); }

signals:
    void changed();

private slots:
    void displayConfigChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void shieldChanged(bool active);

private:
    void update();

    bool m_powerSave = false;
    bool m_shield = false;
    Answer m_blanked;
};
