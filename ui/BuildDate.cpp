#include "ui/BuildDate.h"

#include <QMap>
#include <QStringList>

QDate parseBuildDate(const QString &text)
{
    const QMap<QString, int> months{
        {QStringLiteral("Jan"), 1}, {QStringLiteral("Feb"), 2}, {QStringLiteral("Mar"), 3},
        {QStringLiteral("Apr"), 4}, {QStringLiteral("May"), 5}, {QStringLiteral("Jun"), 6},
        {QStringLiteral("Jul"), 7}, {QStringLiteral("Aug"), 8}, {QStringLiteral("Sep"), 9},
        {QStringLiteral("Oct"), 10}, {QStringLiteral("Nov"), 11}, {QStringLiteral("Dec"), 12},
    };

    // A day below 10 comes with a space for its tens digit: drop the empty part it leaves.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    // A missing part reads as 0, which no date has.
    const int day = parts.value(1).toInt();
    const int month = months.value(parts.value(0), 0);
    const int year = parts.value(2).toInt();
    return QDate(year, month, day);
}
