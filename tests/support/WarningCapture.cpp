/*
 * Collects messages in a list shared by the whole file, since Qt's handler is a plain function;
 * each new capture empties it.
 */
#include "WarningCapture.h"

namespace {

QStringList captured;

void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        captured << message;
}

}

WarningCapture::WarningCapture()
{
    captured.clear();
    m_previous = qInstallMessageHandler(capture);
    m_capturing = true;
}

WarningCapture::~WarningCapture()
{
    finish();
}

QStringList WarningCapture::finish()
{
    // Restores the handler once; later calls just return the list.
    if (m_capturing) {
        qInstallMessageHandler(m_previous);
        m_capturing = false;
    }
    return captured;
}
