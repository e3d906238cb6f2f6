#pragma once

class QProcess;

namespace FrameReports {

// Waits until a program run with CORVANE_FRAME_STATS has reported more
// seconds of frames on stderr: by then its event loop has handled whatever
// reached it before, many times over. False when the reports stop coming.
bool secondsReported(QProcess &process, int seconds);

} // namespace FrameReports
