#pragma once

#include <QObject>

// A yes-or-no answer that says when it changes: compared, stored, and
// told, in one place for every watcher that owns one.
class Answer : public QObject
{
    Q_OBJECT

public:
    bool value() const { return m_value; }
    // changed follows only when the answer differs from the last.
    void set(bool value);

signals:
    void changed(bool value);

private:
    bool m_value = false;
};
