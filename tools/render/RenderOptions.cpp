/*
 * Turns the command line into a RenderOptions, stopping at the first problem and returning its
 * message. The options are declared, the arguments parsed, and then the values checked one after
 * another, each written to the caller's struct as it is read. An error can therefore leave the
 * struct partly filled, and it should be used only when the returned string is empty. Some checks
 * rely on earlier ones: the screen index on the strip count, and the need for an output file on
 * the frame count.
 */
#include "tools/render/RenderOptions.h"

#include "core/settings/Textures.h"
#include "view/timing/RenderScale.h"
#include "view/timing/SceneClock.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>

namespace {

const int maxSide = 16384; // the largest framebuffer side common drivers offer

// The whole text must be a number that fits an int, so "12ab" fails. The value is overwritten even
// on failure, with 0, so callers must test the result before using it.
bool toInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

}

QString parseRenderOptions(const QStringList &arguments, RenderOptions &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders the river scene offscreen exactly as a view of the given size shows it."));
    parser.addHelpOption();
    const QCommandLineOption timeOption(QStringLiteral("time"),
        QStringLiteral("Scene time: half the seconds the saver has run, e.g. 43200 after a day. "
                       "The frame is the one the saver shows at that moment."), QStringLiteral("T"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
        QStringLiteral("Size of the view in pixels, e.g. 1280x720."), QStringLiteral("WxH"));
    const QCommandLineOption textureOption(QStringLiteral("texture"),
        QStringLiteral("Terrain texture, 0 to %1 (default 0).").arg(Textures::count - 1), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption screenOption(QStringLiteral("screen"),
        QStringLiteral("Index of the strip to draw, from 0 (default 0)."), QStringLiteral("I"), QStringLiteral("0"));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Number of strips the picture is cut into (default 1)."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("Draw the scene at this share of the size and spread it over the picture, "
                       "as the live views do on a slow renderer (default 1)."), QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption framesOption(QStringLiteral("frames"),
        QStringLiteral("Draw K frames and print the median time per frame."), QStringLiteral("K"));
    const QCommandLineOption outOption(QStringLiteral("out"),
        QStringLiteral("PNG file to write the frame to."), QStringLiteral("FILE"));
    const QCommandLineOption fragmentOption(QStringLiteral("fragment"),
        QStringLiteral("Draw with the fragment shader in this file instead of the built-in one, "
                       "to compare shaders' speed."), QStringLiteral("FILE"));
    parser.addOptions({timeOption, sizeOption, textureOption, screenOption, countOption, scaleOption, framesOption,
                       outOption, fragmentOption});

    // parse only records an error, where process would print it and exit; the caller thus reports
    // every message in the same way.
    if (!parser.parse(arguments))
        return parser.errorText();
    // Comes before the checks for required options, so --help works on its own.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());

    if (!parser.isSet(timeOption))
        return QStringLiteral("--time is required");
    bool ok = false;
    options.time = parser.value(timeOption).toDouble(&ok);
    // Tests the elapsed time derived from the value, so a finite time whose elapsed time overflows
    // is refused too. The comparison with 0 alone would let NaN through.
    if (!ok || !std::isfinite(SceneClock::elapsedFor(options.time)) || options.time < 0.0)
        return QStringLiteral("bad time \"%1\": expected a number of at least 0").arg(parser.value(timeOption));

    if (!parser.isSet(sizeOption))
        return QStringLiteral("--size is required");
    // WxH, each side one to five digits; by hand, as the Windows build's Qt has no regular expressions.
    const auto side = [](const QString &digits) {
        // At most five digits means at most 99999, so toInt below can't overflow; the real limit
        // is checked later. The -1 marks a bad side, as in "1280x", whose second part is empty.
        if (digits.isEmpty() || digits.size() > 5)
            return -1;
        // Compares with the ASCII digits only, which keeps out signs, spaces and the digits of
        // other scripts.
        for (const QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
        return digits.toInt();
    };
    // "1280x720" gives two parts; "1280" gives one and "1x2x3" three, and both of those become an
    // invalid QSize.
    const QStringList sides = parser.value(sizeOption).split(QLatin1Char('x'));
    options.size = sides.size() == 2 ? QSize(side(sides.at(0)), side(sides.at(1))) : QSize();
    // isEmpty is true when either side is 0 or less, so it catches "0x720", a side of -1 and the
    // invalid QSize alike.
    if (options.size.isEmpty() || options.size.width() > maxSide || options.size.height() > maxSide)
        return QStringLiteral("bad size \"%1\": expected WxH, each side from 1 to %2")
            .arg(parser.value(sizeOption)).arg(maxSide);

    if (!toInt(parser.value(textureOption), options.texture) || options.texture < 0 || options.texture >= Textures::count)
        return QStringLiteral("bad texture \"%1\": expected 0 to %2").arg(parser.value(textureOption)).arg(Textures::count - 1);

    // Read before the screen index, whose upper bound it sets: with a count of 3 the screen may be
    // 0 to 2, and with the default of 1 only 0.
    if (!toInt(parser.value(countOption), options.screenCount) || options.screenCount < 1)
        return QStringLiteral("bad count \"%1\": expected at least 1").arg(parser.value(countOption));
    if (!toInt(parser.value(screenOption), options.screen) || options.screen < 0 || options.screen >= options.screenCount)
        return QStringLiteral("bad screen \"%1\": expected 0 to %2").arg(parser.value(screenOption)).arg(options.screenCount - 1);

    options.scale = parser.value(scaleOption).toDouble(&ok);
    if (!ok || !RenderScale::isPinnable(options.scale))
        return QStringLiteral("bad scale \"%1\": expected %2 to 1")
            .arg(parser.value(scaleOption)).arg(RenderScale::smallestPin);

    // This option has no default text, so it is converted only when given; otherwise frames keeps
    // the value the caller passed in. An explicit 0 is refused.
    if (parser.isSet(framesOption) && (!toInt(parser.value(framesOption), options.frames) || options.frames < 1))
        return QStringLiteral("bad frame count \"%1\": expected at least 1").arg(parser.value(framesOption));

    options.fragmentPath = parser.value(fragmentOption);
    // Asks whether the option was given, not whether its path is empty: an explicit empty path is
    // an error and doesn't fall back to the built-in shader. A folder is refused too.
    if (parser.isSet(fragmentOption) && !QFileInfo(options.fragmentPath).isFile())
        return QStringLiteral("no fragment shader file \"%1\"").arg(options.fragmentPath);

    options.outPath = parser.value(outOption);
    // Has to follow the reading of --frames, as a timing run may do without a file.
    if (options.outPath.isEmpty() && options.frames == 0)
        return QStringLiteral("--out is required unless --frames is given");
    return QString();
}
