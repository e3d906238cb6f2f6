/*
 * Runs the saver as a child process, driven by two inputs. The source's idle signal starts it if
 * mayShow() allows; a change of the lock or the blanking only ever stops it. An idle signal that
 * comes while the session is locked or blanked is dropped, so unlocking starts nothing.
 */
#include "platform/idle/IdleWatcher.h"

#include "platform/idle/IdleSource.h"

namespace {

// A saver that does not end on SIGTERM in this time is killed.
constexpr int endMilliseconds = 5000;

} // namespace

IdleWatcher::IdleWatcher(std::unique_ptr<IdleSource> source, const QStringList &saver, bool x11)
    : m_source(std::move(source))
    , m_saverCommand(saver)
{
    m_saver.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&m_lock, &SessionLock::changed, this, &IdleWatcher::visibilityChanged);
    if (x11) {
        m_blanking.reset(new X11Blanking);
        connect(m_blanking.get(), &X11Blanking::changed, this, &IdleWatcher::visibilityChanged);
    }
    connect(m_source.get(), &IdleSource::idle, this, &IdleWatcher::idle);
}

IdleWatcher::~IdleWatcher()
{
    stopSaver();
}

void IdleWatcher::idle()
{
    // NotRunning also rules out a saver that is still starting, so two never run at once.
    if (m_saver.state() != QProcess::NotRunning || !mayShow())
        return;
    // The command must not be empty: first() needs an element.
    m_saver.start(m_saverCommand.first(), m_saverCommand.mid(1));
}

void IdleWatcher::visibilityChanged()
{
    if (!mayShow())
        stopSaver();
}

bool IdleWatcher::mayShow() const
{
    // Without X11 m_blanking is null, and the lock alone decides.
    return !m_lock.isLocked() && !(m_blanking && m_blanking->isBlanked());
}

void IdleWatcher::stopSaver()
{
    if (m_saver.state() == QProcess::NotRunning)
        return;
    // Blocks the event loop until the process is gone, at worst about 10 seconds: 5 after the
    // polite request and 5 after the kill.
    m_saver.terminate();
    if (!m_saver.waitForFinished(endMilliseconds)) {
        m_saver.kill();
        m_saver.waitForFinished(endMilliseconds);
    }
}
