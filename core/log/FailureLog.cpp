#include "core/log/FailureLog.h"

#include "core/settings/SettingsPaths.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

namespace FailureLog {

void write(const QByteArray &text)
{
    QFile file(SettingsPaths::besideExecutable(SettingsPaths::logFileName()));
    if (!file.open(QIODevice::WriteOnly)) {
        QDir().mkpath(SettingsPaths::userFolder());
        file.setFileName(SettingsPaths::userFolder() + QLatin1Char('/') + SettingsPaths::logFileName());
        file.open(QIODevice::WriteOnly);
    }
    file.write(text);
}

// The toolkit reads the driver's log as Latin-1, which garbles any non-ASCII
// text. Take the driver's bytes back: most drivers write UTF-8 already; other
// text is taken in the local 8-bit encoding.
QByteArray fromDriver(const QString &log)
{
    const QByteArray bytes = log.toLatin1();
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return bytes;
    return QString::fromLocal8Bit(bytes).toUtf8();
}

}
