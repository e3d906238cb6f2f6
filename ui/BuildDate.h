#pragma once

#include <QDate>
#include <QString>

// Reads the compiler's date text, "Oct 12 2020" or "Oct  2 2020" for days
// below 10. Anything else gives the null date.
QDate parseBuildDate(const QString &text);
