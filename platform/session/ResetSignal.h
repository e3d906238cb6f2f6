#pragma once

// Screen lockers send SIGUSR1 to their saver to reset it (xsecurelock does
// when its password prompt times out); a saver that has no use for it keeps
// running. The default action would end the program and restart the flight.
namespace ResetSignal {

// Once, before anything else: every mode keeps running through it.
void ignore();

}
