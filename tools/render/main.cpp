// corvane-render: one frame of the river scene to a PNG, or frame timings,
// drawn offscreen by the same view that the saver shows.

#include "tools/render/RenderOptions.h"
#include "view/surfaces/QtRiver.h"
#include "view/ViewSamples.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

// The real view; it only records how long its frame set-up takes on the CPU.
class TimedRiver : public QtRiver
{
public:
    using QtRiver::QtRiver;

    QVector<qint64> hostNanoseconds;

protected:
    void paintGL() override
    {
        QElapsedTimer timer;
        timer.start();
        QtRiver::paintGL();
        hostNanoseconds.append(timer.nsecsElapsed());
    }
};

// CPU time of the whole process, the driver's threads included: steadier
// than the wall clock on a machine that others keep busy.
double processCpuMs()
{
#ifdef Q_OS_WIN
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0.0;
    auto hundredNs = [](const FILETIME &t) { return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (hundredNs(kernel) + hundredNs(user)) / 1e4;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

int fail(const QString &message)
{
    std::fprintf(stderr, "corvane-render: %s\n", qPrintable(message));
    return 1;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void printTimings(const RenderOptions &options, const QVector<double> &frameMs, const QVector<qint64> &hostNs,
                  double cpuMs)
{
    QVector<double> hostUs;
    for (qint64 ns : hostNs)
        hostUs.append(ns / 1000.0);
    const double ms = median(frameMs);
    const double megapixels = double(options.size.width()) * options.size.height() / 1e6;
    QTextStream(stdout) << options.size.width() << 'x' << options.size.height() << ": "
                        << QString::number(ms, 'f', 1) << " ms per frame, "
                        << QString::number(megapixels / (ms / 1000.0), 'f', 3) << " megapixels per second, "
                        << QString::number(median(hostUs), 'f', 1) << " us host set-up per frame (median of "
                        << frameMs.size() << " frames); "
                        << QString::number(cpuMs / frameMs.size(), 'f', 1) << " ms CPU per frame\n";
}

}

int main(int argc, char **argv)
{
    // --size counts device pixels, whatever scale the screen asks for.
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
#ifdef Q_OS_WIN
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
#endif
    QApplication application(argc, argv);

    RenderOptions options;
    const QString error = parseRenderOptions(QCoreApplication::arguments(), options);
    if (!error.isEmpty())
        return fail(error);

    // Opened first so that an unwritable path fails before any rendering;
    // the file appears only on commit.
    QSaveFile out(options.outPath);
    if (!options.outPath.isEmpty() && !out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write \"%1\": %2").arg(options.outPath, out.errorString()));

    ViewSamples::probe(); // the live views' choice of samples
    TimedRiver view(options.screen, options.screenCount);
    view.river().setFixedTime(options.time);
    view.setTexture(options.texture);
    if (!options.fragmentPath.isEmpty())
        view.river().setFragmentShaderFile(options.fragmentPath);
    view.river().pinRenderScale(options.scale); // never follows the frame times: the same picture on any renderer
    view.resize(options.size);

    // Never shown: the widget makes its context and framebuffer object for
    // the grab. The first frame also builds the shader program.
    QImage frame = view.grabFramebuffer();
    if (frame.size() != options.size)
        return fail(QStringLiteral("rendering failed: no OpenGL context or framebuffer of that size"));

    if (options.frames > 0) {
        view.hostNanoseconds.clear();
        QVector<double> frameMs;
        const double cpuStart = processCpuMs();
        for (int i = 0; i < options.frames; ++i) {
            QElapsedTimer timer;
            timer.start();
            frame = view.grabFramebuffer();
            frameMs.append(timer.nsecsElapsed() / 1e6);
        }
        printTimings(options, frameMs, view.hostNanoseconds, processCpuMs() - cpuStart);
    }

    if (!options.outPath.isEmpty()) {
        if (!frame.convertToFormat(QImage::Format_RGB32).save(&out, "PNG") || !out.commit())
            return fail(QStringLiteral("cannot write \"%1\": %2").arg(options.outPath, out.errorString()));
    }
    return 0;
}
