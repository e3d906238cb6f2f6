#pragma once

#include <QDate>
#include <QDialog>

class QtRiver;

// The configuration window: build and system information, a live preview,
// the texture choice, and the way to the About dialog. The choice is written
// when the dialog is destroyed.
class QtSettings : public QDialog
{
    Q_OBJECT

public:
    explicit QtSettings(QWidget *parent = nullptr);
    ~QtSettings() override;

    QDate buildDate() const;

    // The build line for a program built on `built`, seen on `today`.
    static QString buildLine(const QDate &built, const QDate &today);

private:
    QtRiver *m_riverPreview = nullptr; // null where the driver cannot draw the scene
    int m_texture = 0;                 // the choice, kept here too for a dialog without preview
};
