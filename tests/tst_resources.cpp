// Checks the committed texture images, the icon and the Windows resource
// script as files: their formats, colour statistics, tiling, and that the
// resource script compiles into the icon group and version record. The
// Debian package carries the project's version.

#include "support/Files.h"

#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The directory macro and the text are joined as adjacent literals. The trailing slash matters
// because callers append bare file names.
const QString ResourceDir = QStringLiteral(CORVANE_SOURCE_DIR "/resources/");

// Reads unaligned, so any offset will do, but the caller must see to it that four bytes remain
// from there on. The 16-bit reader below needs two in the same way.
quint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The bitwise CRC-32 that PNG chunks carry: the register starts with all bits set, takes each byte
// low bit first and is inverted at the end. Empty input gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xffffffffU;
    for (char byte : data) {
        // Where char is signed, a byte of 0x80 or more would be sign-extended without the cast and
        // disturb the upper 24 bits of the register.
        c ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) ? 0xedb88320U ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffU;
}

// A chunk as pngChunks cuts it: the four type letters and the payload, without the length and
// checksum around it. A checksum that does not match is recorded here and leaves the decision to
// the caller.
struct Chunk
{
    QByteArray type;
    QByteArray data;
    bool crcOk = false;
};

// The chunk list of a PNG file; empty when the signature is wrong.
QList<Chunk> pngChunks(const QByteArray &png)
{
    QList<Chunk> chunks;
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return chunks;
    int at = 8;
    // Twelve bytes surround each payload: length, type and checksum, four each. The signature
    // takes 8 bytes, so a 13-byte IHDR puts the next chunk at 8 + 12 + 13 = 33.
    while (at + 12 <= png.size()) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        // A length of 2^31 or more turns negative in the int. Either that or a chunk running past
        // the end stops the walk and keeps the chunks already found, so a truncated file shows by
        // its missing IEND.
        if (length < 0 || at + 12 + length > png.size())
            break;
        Chunk chunk;
        chunk.type = png.mid(at + 4, 4);
        chunk.data = png.mid(at + 8, length);
        // The stored checksum covers type and payload but not the length field, hence 4 + length
        // bytes starting at the type.
        chunk.crcOk = qFromBigEndian<quint32>(png.constData() + at + 8 + length) == crc32(png.mid(at + 4, 4 + length));
        chunks << chunk;
        at += 12 + length;
    }
    return chunks;
}

// Mean absolute difference, over rows and channels, between pixel columns a and b.
double columnDifference(const QImage &image, int a, int b)
{
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb p = image.pixel(a, y), q = image.pixel(b, y);
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
    // Dividing by three channels and the height gives a result in colour levels, 0 to 255,
    // whatever the size of the image.
    return sum / (3.0 * image.height());
}

// How far the jump across the right-to-left wrap stands out among the
// differences between neighbouring columns, in standard deviations.
double seamScore(const QImage &image)
{
    const int w = image.width();
    QVector<double> inner;
    // Takes the w - 1 pairs inside the image. The wrap pair, last column to first, stays out so
    // that a bad seam cannot raise the measure it is judged by.
    for (int x = 0; x + 1 < w; ++x)
        inner << columnDifference(image, x, x + 1);
    double mean = 0.0, square = 0.0;
    for (double d : inner) {
        mean += d / inner.size();
        square += d * d / inner.size();
    }
    // The variance is the mean square less the squared mean. The lower bound keeps rounding from
    // giving a negative root and a flat image from giving a division by zero.
    const double spread = std::sqrt(std::max(1e-9, square - mean * mean));
    // The score is signed: with a mean of 5 and a spread of 0.5, a wrap difference of 7 scores 4,
    // while a seam smoother than the average scores below zero and passes an upper limit.
    return (columnDifference(image, w - 1, 0) - mean) / spread;
}

// A quarter turn makes rows into columns, so seamScore then measures the wrap from bottom to top.
QImage turned(const QImage &image)
{
    return image.transformed(QTransform().rotate(90));
}

// One resource of a compiled .res file.
struct Resource
{
    QVariant type; // number or name
    QVariant name;
    int language = 0;
    QByteArray data;
};

// Reads a type or name field and moves the offset past it. The word 0xffff announces a number in
// the next word, so ff ff 03 00 gives 3 and moves on by 4. Anything else is UTF-16 text up to a
// zero word, and a two-letter name moves on by 6.
QVariant resourceId(const QByteArray &res, int &at)
{
    if (le16(res, at) == 0xffff) {
        const int id = le16(res, at + 2);
        at += 4;
        return id;
    }
    QString text;
    while (le16(res, at) != 0) {
        text += QChar(le16(res, at));
        at += 2;
    }
    at += 2;
    return text;
}

// Walks the entries of a .res file: two sizes, type, name, padding, fixed fields, then the data.
// Type and name vary in length, so p follows them while the offset of the entry itself stays put
// for the size arithmetic.
QList<Resource> resources(const QByteArray &res)
{
    QList<Resource> list;
    int at = 0;
    while (at + 8 <= res.size()) {
        const int dataSize = int(le32(res, at));
        const int headerSize = int(le32(res, at + 4));
        int p = at + 8;
        Resource r;
        r.type = resourceId(res, p);
        r.name = resourceId(res, p);
        // The fixed fields start on a four-byte boundary, which a text name can miss: 50 becomes
        // 52. The language is the word 6 bytes into them.
        p = (p + 3) & ~3;
        r.language = le16(res, p + 6);
        r.data = res.mid(at + headerSize, dataSize);
        // A text type or name also converts to 0, so the size condition is what keeps a named
        // resource that holds data.
        if (!(r.type.toInt() == 0 && r.name.toInt() == 0 && dataSize == 0)) // the empty leading entry
            list << r;
        // Entries start on four-byte boundaries too: an entry at 32 with a 32-byte header and 5
        // bytes of data ends at 69, and the next starts at 72.
        at = (at + headerSize + dataSize + 3) & ~3;
    }
    return list;
}

// Reads a version-information block: its key, value bytes and children.
struct VersionNode
{
    QString key;
    QByteArray value;
    // Decides the unit of the stored value length: 16-bit words for text, bytes for binary.
    bool text = false;
    QList<VersionNode> children;
};

// Parses the block at an offset and, by recursion, the blocks inside it. Offsets count from the
// start of the whole record, not of the block, and the padding is rounded on them, so a child must
// be given the full data and not a slice.
VersionNode versionNode(const QByteArray &data, int at)
{
    VersionNode node;
    const int length = le16(data, at);
    const int valueLength = le16(data, at + 2);
    node.text = le16(data, at + 4) == 1;
    int p = at + 6;
    while (le16(data, p) != 0) {
        node.key += QChar(le16(data, p));
        p += 2;
    }
    // Steps over the key's zero word, then up to a multiple of four. The 15 letters of
    // VS_VERSION_INFO starting at 6 end at 36, so the value begins at 40.
    p = (p + 2 + 3) & ~3;
    const int valueBytes = node.text ? 2 * valueLength : valueLength;
    node.value = data.mid(p, valueBytes);
    p = (p + valueBytes + 3) & ~3;
    // The block's length includes its children, so they fill what is left after the value. A
    // child's first word is its own length, which gives the step to the next one.
    while (p < at + length) {
        node.children << versionNode(data, p);
        p = (p + le16(data, p) + 3) & ~3;
    }
    return node;
}

// Takes the byte count halved as the number of UTF-16 units and drops every trailing zero, so that
// a stored terminator does not upset a comparison.
QString utf16Text(const QByteArray &bytes)
{
    QString s = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return s;
}

} // namespace

// A slot with a _data partner runs once for each row the partner adds. The tests share no state:
// each reads its files afresh, so one can be run alone.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void textureFormat_data();
    void textureFormat();
    void textureColour_data();
    void textureColour();
    void textureTiles_data();
    void textureTiles();
    void seamCheckNoticesACut_data();
    void seamCheckNoticesACut();
    void soilRepeatsItsQuarter();
    void iconDirectory();
    void iconPictures();
    void resourceScriptCompiles();
    void packageVersionIsTheProjects();
    void embeddedResources_data();
    void embeddedResources();
};

namespace {

// The one table behind four tests, each fetching just the columns it needs. The index is the
// number in the file name, the mean is in levels of 0 to 255, and the albedo is the mean of the
// squared channel values scaled to 0 to 1.
void textureRows()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVector<double>>("mean");
    QTest::addColumn<QVector<double>>("albedo");
    QTest::newRow("Grass") << 0 << QVector<double>{11, 89, 2} << QVector<double>{0.002, 0.124, 0.0001};
    QTest::newRow("Lichen") << 1 << QVector<double>{148, 144, 139} << QVector<double>{0.37, 0.36, 0.34};
    QTest::newRow("Rock") << 2 << QVector<double>{107, 104, 93} << QVector<double>{0.20, 0.18, 0.15};
    QTest::newRow("Snow") << 3 << QVector<double>{244, 245, 250} << QVector<double>{0.91, 0.92, 0.96};
    QTest::newRow("Soil") << 4 << QVector<double>{162, 130, 84} << QVector<double>{0.41, 0.27, 0.11};
    QTest::newRow("Terrain") << 5 << QVector<double>{31, 32, 19} << QVector<double>{0.018, 0.018, 0.007};
}

QString texturePath(int index)
{
    return ResourceDir + QString("iChannel%1.png").arg(index);
}

} // namespace

void TestResources::textureFormat_data()
{
    textureRows();
}

void TestResources::textureFormat()
{
    QFETCH(int, index);
    const QByteArray png = Files::read(texturePath(index));
    const QList<Chunk> chunks = pngChunks(png);
    // A valid file has at least IHDR, IDAT and IEND. A wrong signature ends here as well, since
    // pngChunks then returns an empty list.
    QVERIFY2(chunks.size() >= 3, "not a PNG chunk stream");
    for (const Chunk &c : chunks)
        QVERIFY2(c.crcOk, c.type.constData());
    QCOMPARE(chunks.first().type, QByteArray("IHDR"));
    QCOMPARE(chunks.last().type, QByteArray("IEND"));

    const QByteArray header = chunks.first().data;
    // The size must be settled before the fixed offsets below are read. Width and height come
    // first, big-endian, four bytes each.
    QCOMPARE(header.size(), 13);
    QCOMPARE(qFromBigEndian<quint32>(header.constData()), 512U);
    QCOMPARE(qFromBigEndian<quint32>(header.constData() + 4), 512U);
    QCOMPARE(int(quint8(header[8])), 8);  // bits per channel
    QCOMPARE(int(quint8(header[9])), 2);  // RGB, no alpha, no palette
    QCOMPARE(int(quint8(header[12])), 0); // not interlaced

    // The index of the first chunk of each kind, with -1 for none.
    int srgb = -1, firstData = -1;
    for (int i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "sRGB" && srgb < 0)
            srgb = i;
        if (chunks[i].type == "IDAT" && firstData < 0)
            firstData = i;
    }
    // IHDR holds index 0, so a chunk that was found lies above it. PNG wants sRGB ahead of the
    // image data, and a file without IDAT fails the next check because firstData is still -1.
    QVERIFY2(srgb > 0, "no sRGB chunk");
    QVERIFY(srgb < firstData);
    QCOMPARE(chunks[srgb].data.size(), 1);

    // The chunk checks look at no pixels; decoding shows that the image data really unpacks.
    const QImage image = QImage::fromData(png, "PNG");
    QCOMPARE(image.size(), QSize(512, 512));
    QVERIFY(!image.hasAlphaChannel());
}

void TestResources::textureColour_data()
{
    textureRows();
}

void TestResources::textureColour()
{
    QFETCH(int, index);
    QFETCH(QVector<double>, mean);
    QFETCH(QVector<double>, albedo);
    const QImage image(texturePath(index));
    QVERIFY(!image.isNull());

    std::array<double, 3> sum{}, square{};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int k = 0; k < 3; ++k) {
                sum[k] += c[k];
                // Squared before averaging, so bright pixels weigh more than in the mean. Lichen's
                // red mean of 148 alone would square to about 0.34, while the table has 0.37; the
                // surplus comes from the variation between pixels.
                square[k] += (c[k] / 255.0) * (c[k] / 255.0);
            }
        }
    const double n = double(image.width()) * image.height();
    for (int k = 0; k < 3; ++k) {
        const double m = sum[k] / n;
        const double a = square[k] / n;
        // The tolerance is absolute, three levels of 255: Grass red, at 11, may lie between 8 and
        // 14.
        QVERIFY2(std::abs(m - mean[k]) <= 3.0,
                 qPrintable(QString("channel %1 mean %2, wanted %3").arg(k).arg(m).arg(mean[k])));
        // The tolerance here is relative, a tenth of the wanted value, which means little close to
        // zero. Grass red and blue and Terrain blue are therefore left to the mean check alone.
        if (albedo[k] > 0.01)
            QVERIFY2(std::abs(a - albedo[k]) <= 0.1 * albedo[k],
                     qPrintable(QString("channel %1 albedo %2, wanted %3").arg(k).arg(a).arg(albedo[k])));
    }
}

void TestResources::textureTiles_data()
{
    textureRows();
}

void TestResources::textureTiles()
{
    QFETCH(int, index);
    const QImage image(texturePath(index));
    QVERIFY(!image.isNull());
    // Wrapping around must look like stepping to any other neighbour.
    const double across = seamScore(image);
    const double down = seamScore(turned(image));
    QVERIFY2(across < 4.0, qPrintable(QString("left-right seam stands out by %1 sd").arg(across)));
    QVERIFY2(down < 4.0, qPrintable(QString("top-bottom seam stands out by %1 sd").arg(down)));
}

void TestResources::seamCheckNoticesACut_data()
{
    textureRows();
}

void TestResources::seamCheckNoticesACut()
{
    // A piece cut out of a texture does not tile; the check must say so.
    QFETCH(int, index);
    const QImage image(texturePath(index));
    QVERIFY(!image.isNull());
    // The piece's opposite edges were never neighbours in the texture. The side must not be 256,
    // because Soil repeats at that distance and such a piece of it would tile.
    const QImage piece = image.copy(0, 0, 300, 300);
    QVERIFY(seamScore(piece) > 4.0);
    QVERIFY(seamScore(turned(piece)) > 4.0);
}

void TestResources::soilRepeatsItsQuarter()
{
    // One common format lets the comparisons below turn on pixels alone. Converting a null image
    // gives a null image, so a file that failed to load is still caught by the next line.
    const QImage image = QImage(texturePath(4)).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    const QImage quarter = image.copy(0, 0, 256, 256);
    QCOMPARE(image.copy(256, 0, 256, 256), quarter);
    QCOMPARE(image.copy(0, 256, 256, 256), quarter);
    QCOMPARE(image.copy(256, 256, 256, 256), quarter);
    // The quarter itself is not a smaller repeat.
    QVERIFY(quarter.copy(0, 0, 128, 128) != quarter.copy(128, 0, 128, 128));
}

namespace {

struct IconEntry
{
    // The side in pixels, or -1 for a directory entry that is not square or not of one plane,
    // which matches no size a test asks for.
    int size;
    int bits;
    QByteArray data;
};

// Reads the icon directory: a 6-byte header, then 16 bytes per picture with its size, depth,
// length and offset. A wrong header gives an empty list, which the callers notice by the count.
QList<IconEntry> iconEntries(const QByteArray &ico)
{
    QList<IconEntry> entries;
    if (ico.size() < 6 || le16(ico, 0) != 0 || le16(ico, 2) != 1)
        return entries;
    const int count = le16(ico, 4);
    // The second condition stops at the end of the file when the count promises more entries than
    // there are: six need 6 + 96 = 102 bytes.
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
        const int at = 6 + 16 * i;
        IconEntry e;
        // The side is stored in one byte, where 0 stands for 256.
        e.size = quint8(ico[at]) == 0 ? 256 : quint8(ico[at]);
        if (quint8(ico[at + 1]) != quint8(ico[at]) || le16(ico, at + 4) != 1)
            e.size = -1; // not square, or not one plane
        e.bits = le16(ico, at + 6);
        // The length is at 8 and the offset at 12. A picture cut off by the end of the file comes
        // out short, which the exact length check in bitmapPicture rejects.
        e.data = ico.mid(int(le32(ico, at + 12)), int(le32(ico, at + 8)));
        entries << e;
    }
    return entries;
}

// Decodes a 32-bit icon bitmap: BGRA rows bottom-up, then the AND mask.
QImage bitmapPicture(const QByteArray &data, int size)
{
    // The header's height counts the colour rows and the mask rows together, so a 16-pixel picture
    // declares 32. The last field, compression, must be 0 since the rows are read raw.
    if (data.size() < 40 || le32(data, 0) != 40 || int(le32(data, 4)) != size || int(le32(data, 8)) != 2 * size ||
        le16(data, 12) != 1 || le16(data, 14) != 32 || le32(data, 16) != 0)
        return {};
    // The mask has one bit per pixel, with rows padded to 32 bits: 16 pixels take 4 bytes, 48 take
    // 8.
    const int maskStride = ((size + 31) / 32) * 4;
    // For size 16 this is 40 + 1024 + 64 = 1128 bytes. The mask is checked by its length only; the
    // transparency comes from the alpha bytes.
    if (data.size() != 40 + size * size * 4 + maskStride * size)
        return {};
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The top row is stored last: at size 16, pixel (0, 0) is at 40 + 15 * 16 * 4 = 1000.
            const int at = 40 + ((size - 1 - y) * size + x) * 4;
            image.setPixel(x, y, qRgba(quint8(data[at + 2]), quint8(data[at + 1]), quint8(data[at]), quint8(data[at + 3])));
        }
    return image;
}

} // namespace

void TestResources::iconDirectory()
{
    const QByteArray ico = Files::read(ResourceDir + "Corvane.ico");
    const QList<IconEntry> entries = iconEntries(ico);
    // Checked ahead of the loops, which index the entries up to 5.
    QCOMPARE(entries.size(), 6);
    // The order in the file counts, not just the set. The first entry must be a PNG and the other
    // five plain bitmaps.
    const int sizes[] = {256, 128, 64, 48, 32, 16};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(entries[i].size, sizes[i]);
        QCOMPARE(entries[i].bits, 32);
    }

    const QList<Chunk> png = pngChunks(entries[0].data);
    QVERIFY2(!png.isEmpty(), "the 256 image is not a PNG");
    QCOMPARE(png.first().type, QByteArray("IHDR"));
    QCOMPARE(int(quint8(png.first().data[9])), 6); // RGBA
    QCOMPARE(QImage::fromData(entries[0].data, "PNG").size(), QSize(256, 256));
    // The desktop's icon on Linux is the same picture.
    QCOMPARE(Files::read(ResourceDir + "corvane.png"), entries[0].data);

    for (int i = 1; i < 6; ++i)
        QVERIFY2(!bitmapPicture(entries[i].data, sizes[i]).isNull(), qPrintable(QString::number(sizes[i])));
}

void TestResources::iconPictures()
{
    // Every size shows opaque blue-grey water between black bars.
    const QList<IconEntry> entries = iconEntries(Files::read(ResourceDir + "Corvane.ico"));
    QCOMPARE(entries.size(), 6);
    for (const IconEntry &e : entries) {
        // Both kinds of picture end up as ARGB32, so the pixel checks treat them alike.
        const QImage image = e.size == 256 ? QImage::fromData(e.data, "PNG").convertToFormat(QImage::Format_ARGB32)
                                           : bitmapPicture(e.data, e.size);
        QVERIFY(!image.isNull());
        const QString at = QString("size %1").arg(e.size);
        double r = 0, g = 0, b = 0;
        for (int x = 0; x < e.size; ++x) {
            QCOMPARE(image.pixel(x, 0), qRgba(0, 0, 0, 255));
            QCOMPARE(image.pixel(x, e.size - 1), qRgba(0, 0, 0, 255));
            const QRgb p = image.pixel(x, e.size / 2);
            QCOMPARE(qAlpha(p), 255);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        r /= e.size;
        g /= e.size;
        b /= e.size;
        // Blue at least green at least red makes the tint cool, a gap under 60 keeps it greyish,
        // and the lower bound on red rules out near-black. An average of 90, 110, 130 passes.
        QVERIFY2(r > 60 && b >= g && g >= r && b - r < 60, qPrintable(at + " is not blue-grey in the middle"));
    }
}

void TestResources::resourceScriptCompiles()
{
    const QString windres = QStandardPaths::findExecutable("x86_64-w64-mingw32-windres");
    // The Debian package's build does not depend on the cross tools.
    if (windres.isEmpty())
        QSKIP("x86_64-w64-mingw32-windres is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("Corvane.res");
    QProcess process;
    process.setWorkingDirectory(dir.path()); // the script must find its icon by itself
    process.start(windres, {"-i", ResourceDir + "Corvane.rc", "-O", "res", "-o", out});
    // Also false when the tool could not be started at all.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());

    const QList<Resource> list = resources(Files::read(out));
    const QList<IconEntry> icons = iconEntries(Files::read(ResourceDir + "Corvane.ico"));
    QList<QByteArray> iconImages;
    // Both pointers point into the list, so it must stay unchanged while they are used.
    const Resource *group = nullptr;
    const Resource *version = nullptr;
    for (const Resource &r : list) {
        // 1033 is 0x409, US English, the same language the translation entry is checked for below.
        QCOMPARE(r.language, 1033);
        // The Windows resource types: 3 is a single icon image, 14 an icon group, 16 a version
        // record.
        if (r.type == QVariant(3))
            iconImages << r.data;
        if (r.type == QVariant(14) && r.name == QVariant(QString("IDI_ICON1")))
            group = &r;
        if (r.type == QVariant(16))
            version = &r;
    }
    QVERIFY2(group, "no icon group IDI_ICON1");
    // The group keeps the layout of the .ico header, with the count in the third word.
    QCOMPARE(int(le16(group->data, 4)), 6);
    QCOMPARE(iconImages.size(), 6);
    // The compiler files each picture as a resource of its own; they are matched byte for byte, in
    // any order.
    for (const IconEntry &e : icons)
        QVERIFY(iconImages.contains(e.data));

    QVERIFY2(version, "no version record");
    const VersionNode root = versionNode(version->data, 0);
    QCOMPARE(root.key, QString("VS_VERSION_INFO"));
    // The fixed part of a version record is 52 bytes, opening with the signature compared next.
    QCOMPARE(root.value.size(), 52);
    QCOMPARE(le32(root.value, 0), 0xfeef04bdU);
    for (int at = 8; at < 24; at += 4) // file and product version words
        QCOMPARE(le32(root.value, at), 0U);

    QMap<QString, QString> strings;
    QByteArray translation;
    // Strings sit three levels down, under StringFileInfo and a language table, while Translation
    // sits directly under VarFileInfo.
    for (const VersionNode &block : root.children) {
        for (const VersionNode &child : block.children) {
            // The table's key spells language and code page in hex: 0409, then 04b0, which is
            // 1200. The translation words checked at the end must name the same pair.
            if (block.key == "StringFileInfo" && child.key == "040904b0")
                for (const VersionNode &value : child.children)
                    strings[value.key] = utf16Text(value.value);
            if (block.key == "VarFileInfo" && child.key == "Translation")
                translation = child.value;
        }
    }
    const QMap<QString, QString> expected{{"CompanyName", ""},
                                          {"FileDescription", ""},
                                          {"FileVersion", "0.0.0.0"},
                                          {"LegalCopyright", ""},
                                          {"OriginalFilename", "Corvane.scr"},
                                          {"ProductName", "Corvane"},
                                          {"ProductVersion", "0.0.0.0"}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // value() gives an empty string for an absent key, so presence has to be tested on its
        // own. Strings beyond the expected ones are not objected to.
        QVERIFY2(strings.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(strings.value(it.key()), it.value());
    }
    QCOMPARE(translation.size(), 4);
    QCOMPARE(int(le16(translation, 0)), 0x409);
    QCOMPARE(int(le16(translation, 2)), 1200);
}

// The newest entry of debian/changelog names the version the build declares.
void TestResources::packageVersionIsTheProjects()
{
    const QByteArray changelog = Files::read(QStringLiteral(CORVANE_SOURCE_DIR "/debian/changelog"));
    // Without the multiline option the anchor matches only at the very start of the text, so older
    // entries cannot match. All that stands between the parentheses is captured, including any
    // Debian revision, and must equal the build's version.
    const QRegularExpression entry(QStringLiteral("^corvane \\(([^)]+)\\) "));
    const QRegularExpressionMatch match = entry.match(QString::fromUtf8(changelog));
    QVERIFY2(match.hasMatch(), "debian/changelog does not start with a corvane entry");
    QCOMPARE(match.captured(1), QStringLiteral(CORVANE_VERSION));
}

// The program's resource list: eight files at the root, each the committed
// file byte for byte, and only the fragment shader stored compressed.
void TestResources::embeddedResources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("vertex") << QStringLiteral("vertex.glsl") << false;
    QTest::newRow("fragment") << QStringLiteral("fragment.glsl") << true;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("iChannel%1.png").arg(i);
        QTest::newRow(qPrintable(name)) << name << false;
    }
}

void TestResources::embeddedResources()
{
    QFETCH(QString, name);
    QFETCH(bool, compressed);

    // Two shaders and six textures. This is checked in every row, so one stray file at the root
    // fails them all.
    QCOMPARE(QDir(QStringLiteral(":/")).entryList(QDir::Files).size(), 8);
    const QResource resource(QStringLiteral(":/") + name);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(),
             compressed ? QResource::ZlibCompression : QResource::NoCompression);

    // Reading through QFile unpacks a compressed resource, so the same byte comparison serves both
    // kinds.
    QFile embedded(QStringLiteral(":/") + name);
    QFile committed(QStringLiteral(CORVANE_SOURCE_DIR "/resources/") + name);
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    const QByteArray bytes = embedded.readAll();
    QCOMPARE(bytes, committed.readAll());
    // Shader sources stay plain ASCII: drivers differ on anything else.
    if (name.endsWith(QLatin1String(".glsl")))
        QVERIFY(std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }));
}

// The guiless main creates no GUI application, so the tests need no display; QImage works without
// one.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
