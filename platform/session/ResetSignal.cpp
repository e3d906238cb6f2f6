/*
 * Makes the process ignore SIGUSR1, whose default action would end it.
 */
#include "platform/session/ResetSignal.h"

#include <csignal>

namespace ResetSignal {

void ignore()
{
    std::signal(SIGUSR1, SIG_IGN);
}

}
