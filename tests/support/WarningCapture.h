#pragma once

#include <QStringList>
#include <QtGlobal>

// The messages Qt's logging receives from warnings up, kept in place of
// printed, from its construction until finish() (or its end).
class WarningCapture
{
public:
    WarningCapture();
    ~WarningCapture();
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    // The previous handler back; what was captured meanwhile.
    QStringList finish();

private:
    QtMessageHandler m_previous = nullptr;
    bool m_capturing = false;
};
