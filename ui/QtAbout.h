#pragma once

#include <QDialog>

// The credits: author, the thesis and the shader the scene grew from, and a quotation.
class QtAbout : public QDialog
{
    Q_OBJECT

public:
    explicit QtAbout(QWidget *parent = nullptr);
    ~QtAbout() override;
};
