// Generates the terrain textures, the program icon and its PNG for the
// desktop into the folder given as the only argument. The output is the same
// on every run.

#include "icon.h"
#include "textures.h"
#include "core/settings/Textures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace {

// A short write counts as a failure, just like a file that can't be opened.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Prints each channel's average twice: as stored, from 0 to 255, and as the average of its square
// on a 0 to 1 scale. The image must have three bytes per pixel, since x % 3 picks the channel.
void report(QTextStream &out, const QString &name, const QImage &image)
{
    double mean[3] = {}, albedo[3] = {};
    const double n = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width() * 3; ++x) {
            mean[x % 3] += line[x] / n;
            // Squaring stands in for converting to linear light: a level of 128 adds about 0.252,
            // not 0.502. The squares are averaged, not the average squared.
            albedo[x % 3] += (line[x] / 255.0) * (line[x] / 255.0) / n;
        }
    }
    out << QString("%1: mean (%2, %3, %4) albedo (%5, %6, %7)\n")
               .arg(name, -8)
               .arg(mean[0], 0, 'f', 1).arg(mean[1], 0, 'f', 1).arg(mean[2], 0, 'f', 1)
               .arg(albedo[0], 0, 'f', 4).arg(albedo[1], 0, 'f', 4).arg(albedo[2], 0, 'f', 4);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // The first argument is the program's own name. Wrong usage exits with 2, a failure to create
    // or write with 1.
    if (args.size() != 2) {
        err << "usage: corvane-texgen <output folder>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "cannot create " << dir.path() << "\n";
        return 1;
    }

    const auto &recipes = texgen::textureRecipes();
    // The index selects the recipe, the file name and the printed name, so the recipes must stand
    // in the same order as the entries in Textures.
    for (size_t i = 0; i < recipes.size(); ++i) {
        const QImage image = texgen::calibrated(recipes[i].generate(), recipes[i].target);
        const QString path = dir.filePath(Textures::fileName(int(i)));
        // Stops at the first failure and leaves the files already written in place.
        if (!writeFile(path, texgen::srgbPng(image))) {
            err << "cannot write " << path << "\n";
            return 1;
        }
        report(out, QLatin1String(Textures::names[i]), image);
    }
    const QString iconPath = dir.filePath("Corvane.ico");
    if (!writeFile(iconPath, texgen::icoFile())) {
        err << "cannot write " << iconPath << "\n";
        return 1;
    }
    const QString desktopIconPath = dir.filePath("corvane.png");
    // Reuses the water picture that icoFile had drawn, so little is computed again.
    if (!writeFile(desktopIconPath, texgen::iconPng(256))) {
        err << "cannot write " << desktopIconPath << "\n";
        return 1;
    }
    return 0;
}
