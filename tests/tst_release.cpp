// The release as its files: the Windows installer tools/windows/package.sh
// makes (read back through its own tables and files), its signatures made
// with a certificate authority of the test's own, the version every artefact
// carries, and the software centres' metadata.
// The installer's behaviour on a Windows system is tests/win32/cases/installer.sh's, under Wine.

#include "support/Files.h"

#include <QtTest>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

namespace {

// Both values come from the build as compile definitions, so scripts and metadata are read from
// the source tree and compared with the version that was configured.
const QString Source = QStringLiteral(CORVANE_SOURCE_DIR);
const QString Version = QStringLiteral(CORVANE_VERSION);

// The outcome of one external command. Status is the exit code, or -1 when the command crashed or
// run() stopped waiting for it, so a comparison with 0 catches those cases as well.
struct Run
{
    int status = -1;
    QString output;
};

// Runs a command to its end and gathers what it printed. An empty environment stands for the
// system's own, and an empty folder leaves the working directory as it is.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {},
        const QString &folder = {})
{
    QProcess process;
    // Errors join the normal output in one text, so a failed check can print the tool's complaint
    // and package() can search everything the script said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(300000)) {
        // The second wait lets the killed process end before the QProcess goes out of scope. The
        // early return leaves status at -1, which callers read as failure.
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("%1 did not end within 5 minutes").arg(program);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // After a crash exitCode() means nothing, so the exit status is asked first.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The smallest 64-bit Windows GUI program the signing tool accepts: headers,
// one section holding a return. Signing needs a real PE layout, not its code.
QByteArray smallProgram()
{
    // The bytes are written in file order, and the offsets inside the headers depend on that. The
    // DOS header fills 0x40 bytes, the PE signature and file header 24, the optional header 240
    // and the section header 40, which together end at 0x170.
    QByteArray image;
    QDataStream out(&image, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("MZ", 2);
    for (int i = 2; i < 0x3c; ++i)
        out << quint8(0);
    out << quint32(0x40);                                        // where the PE header is
    out.writeRawData("PE\0\0", 4);
    // The file header: machine x64, one section, an optional header of 240 bytes, and flags for an
    // executable that can use large addresses. The 240 must match what follows: 112 bytes of
    // fields and 16 data directories of 8 bytes.
    out << quint16(0x8664) << quint16(1) << quint32(0) << quint32(0) << quint32(0) << quint16(240) << quint16(0x22);
    out << quint16(0x20b) << quint8(14) << quint8(0);             // PE32+
    out << quint32(0x200) << quint32(0) << quint32(0) << quint32(0x1000) << quint32(0x1000);
    // The image base, then the alignment of sections in memory (0x1000) and in the file (0x200).
    // The section's address and file offset below are multiples of these.
    out << quint64(0x140000000) << quint32(0x1000) << quint32(0x200);
    out << quint16(6) << quint16(0) << quint16(0) << quint16(0) << quint16(6) << quint16(0);
    // The image spans 0x2000 bytes in memory, one page for the headers and one for the section.
    // The headers take 0x200 bytes in the file, and subsystem 2 marks a GUI program.
    out << quint32(0) << quint32(0x2000) << quint32(0x200) << quint32(0) << quint16(2) << quint16(0x8160);
    out << quint64(0x100000) << quint64(0x1000) << quint64(0x100000) << quint64(0x1000) << quint32(0) << quint32(16);
    for (int i = 0; i < 16 * 2; ++i)                              // no data directories
        out << quint32(0);
    out.writeRawData(".text\0\0\0", 8);
    // The section has one byte of code at address 0x1000, stored as 0x200 bytes from file offset
    // 0x200. The last value marks it as code that can be read and executed.
    out << quint32(1) << quint32(0x1000) << quint32(0x200) << quint32(0x200) << quint32(0) << quint32(0)
        << quint16(0) << quint16(0) << quint32(0x60000020);
    // Zeros from 0x170 up to 0x200 put the return instruction, 0xc3, exactly where the section
    // header says the code starts. With 0x1ff more zeros the section is full and the file is 0x400
    // bytes long. signsProgramAndPackage relies on the code being at 0x200.
    image.append(QByteArray(0x200 - image.size(), '\0'));
    image.append('\xc3');
    image.append(QByteArray(0x1ff, '\0'));
    return image;
}

// A table of a package, as msiinfo exports it: rows of named columns.
using Row = QMap<QString, QString>;

// Reads one table by exporting it as text. A failed export gives the same empty list as a table
// without rows, so callers that need rows check for them first.
QList<Row> table(const QString &msi, const QString &name)
{
    const Run exported = run(QStringLiteral("msiinfo"), {QStringLiteral("export"), msi, name});
    QList<Row> rows;
    if (exported.status != 0)
        return rows;
    // Three header lines (names, types, the table's name and keys), then one line a row.
    const QStringList lines = exported.output.split(QStringLiteral("\r\n"));
    // Column names come from the first header line, so a cell is looked up by its name and the
    // order of the columns doesn't matter.
    const QStringList columns = lines.value(0).split(QLatin1Char('\t'));
    for (int i = 3; i < lines.size(); ++i) {
        // The text ends with a line break, so the split leaves an empty last piece that is no row.
        if (lines[i].isEmpty())
            continue;
        const QStringList values = lines[i].split(QLatin1Char('\t'));
        Row row;
        // The loop follows the columns, not the values. A line with fewer cells still gets every
        // column, the absent ones as empty strings.
        for (int c = 0; c < columns.size(); ++c)
            row[columns[c]] = values.value(c).trimmed();
        rows << row;
    }
    return rows;
}

// The Property table holds one name and one value a row, so it folds into a map. A property that
// is not there reads as an empty string.
QMap<QString, QString> properties(const QString &msi)
{
    QMap<QString, QString> map;
    for (const Row &row : table(msi, QStringLiteral("Property")))
        map[row.value(QStringLiteral("Property"))] = row.value(QStringLiteral("Value"));
    return map;
}

// Gives the first row whose cell equals the value exactly, or an empty row. Reading a cell of the
// empty row yields an empty string, so a failed lookup shows up in the comparison that follows.
Row rowWhere(const QList<Row> &rows, const QString &column, const QString &value)
{
    for (const Row &row : rows)
        if (row.value(column) == value)
            return row;
    return {};
}

// Whether osslsigncode finds a signature that chains to the authority in caFile.
Run verify(const QString &file, const QString &caFile)
{
    return run(QStringLiteral("osslsigncode"),
               {QStringLiteral("verify"), QStringLiteral("-CAfile"), caFile, QStringLiteral("-in"), file});
}

// A certificate authority and a code-signing certificate it issued, made with openssl.
struct Authority
{
    QString ca, cert, key;
};

// Makes the files in folder in the order they depend on each other: the self-signed authority, the
// signer's key and request, then the signer's certificate issued from both. Any failure returns
// false and leaves made untouched.
bool makeAuthority(const QString &folder, const QString &name, Authority &made)
{
    QDir().mkpath(folder);
    const QString openssl = QStringLiteral("openssl");
    // openssl runs inside the folder, so the short file names below refer to this authority's
    // files and two authorities never share a key.
    const auto ok = [&](const QStringList &arguments) {
        const Run r = run(openssl, arguments, {}, folder);
        if (r.status != 0)
            qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), qPrintable(r.output));
        return r.status == 0;
    };
    // The signer may not issue certificates and is limited to signing code. The third openssl call
    // reads these limits through -extfile.
    if (!Files::write(folder + QStringLiteral("/leaf.ext"),
                   "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n"))
        return false;
    // With -nodes the keys are stored without a passphrase, so neither openssl nor the signing
    // tool stops to ask for one. The calls are joined by ||, so a failed step ends the chain
    // before a later one looks for its files.
    if (!ok({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
             "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"})
        || !ok({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key", "-out", "signer.csr", "-subj",
                "/CN=Corvane signer"})
        || !ok({"x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "signer.pem", "-days", "2", "-extfile", "leaf.ext"}))
        return false;
    // The paths now include the folder, because package() and verify() run without changing into
    // it.
    made = {folder + "/ca.pem", folder + "/signer.pem", folder + "/signer.key"};
    return true;
}

// A time-stamping certificate from the authority made in folder, and the
// configuration with which openssl answers time-stamp requests with it.
bool makeTimeStampSigner(const QString &folder, QString &config)
{
    // As in makeAuthority, commands run in the folder. That is where ca.pem and ca.key must
    // already be, so makeAuthority has to come first for the same folder.
    const auto ok = [&](const QStringList &arguments) {
        const Run r = run(QStringLiteral("openssl"), arguments, {}, folder);
        if (r.status != 0)
            qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), qPrintable(r.output));
        return r.status == 0;
    };
    // A time-stamping certificate must carry timeStamping as its sole extended use, marked
    // critical. The serial file gives openssl the number from which it counts its answers.
    if (!Files::write(folder + QStringLiteral("/tsa.ext"), "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                                        "extendedKeyUsage=critical,timeStamping\n")
        || !Files::write(folder + QStringLiteral("/tsa.serial"), "01\n"))
        return false;
    if (!ok({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.csr", "-subj", "/CN=Test TSA"})
        || !ok({"x509", "-req", "-in", "tsa.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "tsa.pem", "-days", "2", "-extfile", "tsa.ext"}))
        return false;
    config = folder + QStringLiteral("/tsa.cnf");
    // arg() replaces each %1 with the folder, so the configuration holds full paths and works from
    // whatever directory the server runs in.
    return Files::write(config, QStringLiteral("[ tsa ]\ndefault_tsa = answer\n[ answer ]\nserial = %1/tsa.serial\n"
                                            "signer_cert = %1/tsa.pem\nsigner_key = %1/tsa.key\ncerts = %1/ca.pem\n"
                                            "signer_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                            "digests = sha256, sha1\ness_cert_id_alg = sha256\n")
                                 .arg(folder)
                                 .toUtf8());
}

// Takes the bytes by value, so the caller's copy stays intact. Flipping the lowest bit guarantees
// a different byte whatever was there: 0xc3 becomes 0xc2. The position must lie inside the array.
QByteArray withByteChanged(QByteArray bytes, int at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

// The tests share one temporary build folder and the unsigned package that initTestCase makes from
// it. Tests that need other options call package() again, and those that ask for another version
// remove the package they got once they have passed.
class TestRelease : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionsAgree_data();
    void versionsAgree();
    void packageInstallsPerMachine();
    void packageHoldsTheFiles();
    void packageUpgradesAndRefusesOlder();
    void productCodeFollowsVersion();
    void refusesBadVersions_data();
    void refusesBadVersions();
    void unsignedSaysSoInOneLine();
    void signsProgramAndPackage();
    void signingNeedsBothFiles();
    void timeStampsWhenAServerIsNamed();
    void metainfoValidates();

private:
    // Runs package.sh on the stand-in build; the package's path, empty on failure.
    QString package(const QStringList &options, const QProcessEnvironment &environment = {}, Run *result = nullptr);
    // Both the input of package.sh and the place where the tests look for a package that should
    // not have been made.
    QString build() const { return m_dir.filePath(QStringLiteral("build-windows")); }

    QTemporaryDir m_dir;
    // Set by initTestCase. The tests of the package's tables and files read it and leave it in
    // place.
    QString m_msi;
};

// The one way these tests make a package. The script tells where it put the file, and that path is
// taken from its output instead of being put together here.
QString TestRelease::package(const QStringList &options, const QProcessEnvironment &environment, Run *result)
{
    const Run r = run(Source + QStringLiteral("/tools/windows/package.sh"), options + QStringList{build()},
                      environment);
    // Stored before the outcome is judged, so that tests expecting a refusal can still look at the
    // status and the message.
    if (result)
        *result = r;
    // The multiline option lets ^ and $ match at each line, so the path is found in the middle of
    // other output. From "Package: /b/Corvane-1.0.1-x64.msi" the capture is
    // "/b/Corvane-1.0.1-x64.msi".
    const QRegularExpressionMatch path = QRegularExpression(QStringLiteral("^Package: (.*)$"),
                                                            QRegularExpression::MultilineOption)
                                             .match(r.output);
    // Success takes both a zero status and the line that names the package. The warning is also
    // printed in the tests that expect a refusal.
    if (r.status != 0 || !path.hasMatch()) {
        qWarning("package.sh %s: status %d\n%s", qPrintable(options.join(' ')), r.status, qPrintable(r.output));
        return {};
    }
    return path.captured(1);
}

// Runs before the other slots, and a failure here keeps them from running. A missing tool is thus
// reported once by name, not as a string of puzzling failures later.
void TestRelease::initTestCase()
{
    for (const char *tool : {"wixl", "msiinfo", "msiextract", "osslsigncode", "openssl", "appstreamcli"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is not installed (tools/bootstrap.sh test installs it)").arg(tool)));
    QVERIFY(m_dir.isValid());
    // What tools/windows/build.sh leaves: the program and Qt's license beside it.
    QVERIFY(Files::write(build() + QStringLiteral("/bin/Corvane.scr"), smallProgram()));
    QVERIFY(Files::write(build() + QStringLiteral("/bin/LICENSE.Qt.txt"), "Qt's license, as the Qt build wrote it\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The machine's own signing settings are taken out, so m_msi is unsigned wherever the test
    // runs.
    environment.remove(QStringLiteral("CORVANE_SIGN_CERT"));
    environment.remove(QStringLiteral("CORVANE_SIGN_KEY"));
    m_msi = package({}, environment);
    QVERIFY(!m_msi.isEmpty());
}

// The version is written once, in CMake's project(); every other place that
// names it must agree.
void TestRelease::versionsAgree_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("version");
    // Without the multiline option ^ matches only at the very start of the text, so the version
    // can come from nowhere but the top entry. If nothing matches, the capture is empty and the
    // comparison with Version fails.
    const QString changelog = QString::fromUtf8(Files::read(Source + QStringLiteral("/debian/changelog")));
    QTest::newRow("debian/changelog's top entry")
        << "changelog" << QRegularExpression(QStringLiteral("^corvane \\(([^)]+)\\) ")).match(changelog).captured(1);
    // The match is the first release element in the file, so the newest release has to be listed
    // first.
    const QString metainfo =
        QString::fromUtf8(Files::read(Source + QStringLiteral("/resources/linux/example.corvane.Corvane.metainfo.xml")));
    QTest::newRow("the metainfo's newest release")
        << "metainfo" << QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(metainfo).captured(1);
    QTest::newRow("tools/version.sh")
        << "version.sh" << run(Source + QStringLiteral("/tools/version.sh"), {}).output.trimmed();
}

void TestRelease::versionsAgree()
{
    QFETCH(QString, version);
    QCOMPARE(version, Version);
}

// Follows the package through its tables: properties first, then the platform, and last the folder
// each file ends up in.
void TestRelease::packageInstallsPerMachine()
{
    QVERIFY(m_msi.endsWith(QStringLiteral("/Corvane-%1-x64.msi").arg(Version)));
    const QMap<QString, QString> property = properties(m_msi);
    QCOMPARE(property.value(QStringLiteral("ProductVersion")), Version);
    QCOMPARE(property.value(QStringLiteral("ProductName")), QStringLiteral("Corvane"));
    QCOMPARE(property.value(QStringLiteral("Manufacturer")), QStringLiteral("Corvane developers"));
    // ALLUSERS set to 1 makes it an installation for the whole machine.
    QCOMPARE(property.value(QStringLiteral("ALLUSERS")), QStringLiteral("1"));
    QVERIFY2(property.value(QStringLiteral("ARPHELPLINK")).startsWith(QStringLiteral("https://corvane.example/")),
             qPrintable(property.value(QStringLiteral("ARPHELPLINK"))));
    // These two take the Change and Repair choices away from the entry in the list of installed
    // programs.
    QCOMPARE(property.value(QStringLiteral("ARPNOMODIFY")), QStringLiteral("1"));
    QCOMPARE(property.value(QStringLiteral("ARPNOREPAIR")), QStringLiteral("1"));
    // The property holds only a name. The icon shows if the Icon table has a row of that name, so
    // the reference is followed.
    const QString icon = property.value(QStringLiteral("ARPPRODUCTICON"));
    QVERIFY(!rowWhere(table(m_msi, QStringLiteral("Icon")), QStringLiteral("Name"), icon).isEmpty());

    // The platform and language stand in the summary information, not in a table, so they need a
    // command of their own. 1033 is US English.
    const Run summary = run(QStringLiteral("msiinfo"), {QStringLiteral("suminfo"), m_msi});
    QVERIFY2(summary.output.contains(QStringLiteral("Template: x64;1033")), qPrintable(summary.output));

    // Every component 64-bit, or its registry values would land in the 32-bit view.
    const QList<Row> components = table(m_msi, QStringLiteral("Component"));
    // A failed export would give no rows, and the loop below would then pass without checking
    // anything.
    QVERIFY(!components.isEmpty());
    for (const Row &component : components)
        QVERIFY2(component.value(QStringLiteral("Attributes")).toInt() & 256,
                 qPrintable(component.value(QStringLiteral("Component"))));

    // Where each file goes: the program into the 64-bit system folder, the
    // licenses into Program Files\Corvane.
    const QList<Row> files = table(m_msi, QStringLiteral("File"));
    const QList<Row> directories = table(m_msi, QStringLiteral("Directory"));
    // A folder as the chain of its names below a folder Windows Installer knows.
    std::function<QString(const QString &)> path = [&](const QString &id) {
        const Row folder = rowWhere(directories, QStringLiteral("Directory"), id);
        // DefaultDir can hold a short and a long name as "short|long". Section -1 takes the part
        // after the last bar, or the whole text if there is none.
        const QString name = folder.value(QStringLiteral("DefaultDir")).section(QLatin1Char('|'), -1);
        const QString parent = folder.value(QStringLiteral("Directory_Parent"));
        // The climb ends at a row named "." or without a parent, and that row's id is used as it
        // is. A folder Corvane whose parent is ProgramFiles64Folder gives
        // ProgramFiles64Folder\Corvane.
        return name == QLatin1String(".") || parent.isEmpty() ? id : path(parent) + QLatin1Char('\\') + name;
    };
    // A file doesn't name its folder itself: File points to a component, the component to a
    // directory, and path() spells that out. If a link is missing the result is empty and the
    // comparison fails.
    const auto folderOf = [&](const QString &fileName) {
        const Row file = rowWhere(files, QStringLiteral("FileName"), fileName);
        const Row component = rowWhere(components, QStringLiteral("Component"), file.value(QStringLiteral("Component_")));
        return path(component.value(QStringLiteral("Directory_")));
    };
    // The exact count makes a file added to the package fail here until its folder is checked too.
    QCOMPARE(files.size(), 3);
    QCOMPARE(folderOf(QStringLiteral("Corvane.scr")), QStringLiteral("System64Folder"));
    QCOMPARE(folderOf(QStringLiteral("LICENSE.txt")), QStringLiteral("ProgramFiles64Folder\\Corvane"));
    QCOMPARE(folderOf(QStringLiteral("LICENSE.Qt.txt")), QStringLiteral("ProgramFiles64Folder\\Corvane"));
    // It writes no registry value of its own, and no shortcut.
    QVERIFY(table(m_msi, QStringLiteral("Registry")).isEmpty());
    // For this check and the one before it, a table that cannot be exported counts as empty, so
    // the package need not contain either.
    QVERIFY(table(m_msi, QStringLiteral("Shortcut")).isEmpty());
}

void TestRelease::packageHoldsTheFiles()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const Run extracted = run(QStringLiteral("msiextract"), {QStringLiteral("-C"), out.path(), m_msi});
    QCOMPARE(extracted.status, 0);
    // msiextract recreates the folders of the package, so the search goes through subfolders and
    // takes the first file of that name. A missing program reads as empty bytes, which differ from
    // smallProgram().
    const auto find = [&](const QString &name) {
        QDirIterator it(out.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? Files::read(it.next()) : QByteArray();
    };
    QCOMPARE(find(QStringLiteral("Corvane.scr")), smallProgram());
    QCOMPARE(find(QStringLiteral("LICENSE.txt")), Files::read(Source + QStringLiteral("/LICENSE")));
    QCOMPARE(find(QStringLiteral("LICENSE.Qt.txt")), Files::read(build() + QStringLiteral("/bin/LICENSE.Qt.txt")));
}

// Reads the three tables an upgrade depends on: Upgrade finds related products, LaunchCondition
// decides whether to go on, and InstallExecuteSequence sets the order of both and of the removal.
void TestRelease::packageUpgradesAndRefusesOlder()
{
    const QMap<QString, QString> property = properties(m_msi);
    const QString upgradeCode = property.value(QStringLiteral("UpgradeCode"));
    const QList<Row> upgrades = table(m_msi, QStringLiteral("Upgrade"));
    // With exactly two rows, the two lookups below account for the whole table.
    QCOMPARE(upgrades.size(), 2);
    // One row finds older versions and removes them (not this version itself);
    // the other only detects newer ones.
    const Row older = rowWhere(upgrades, QStringLiteral("VersionMax"), Version);
    const Row newer = rowWhere(upgrades, QStringLiteral("VersionMin"), Version);
    QCOMPARE(older.value(QStringLiteral("UpgradeCode")), upgradeCode);
    QCOMPARE(newer.value(QStringLiteral("UpgradeCode")), upgradeCode);
    // The whole Attributes value, so that any flag added or lost shows: 256
    // includes the minimum, 2 only detects. wixl never writes the maximum's
    // flag (512), so the older row's maximum, this version, stays excluded.
    QCOMPARE(older.value(QStringLiteral("VersionMin")), QStringLiteral("0.0.0"));
    QCOMPARE(older.value(QStringLiteral("Attributes")), QStringLiteral("256")); // from 0.0.0 on; removed
    QCOMPARE(newer.value(QStringLiteral("Attributes")), QStringLiteral("2"));   // above this version; only detected
    // No maximum means that any version above this one is detected.
    QVERIFY(newer.value(QStringLiteral("VersionMax")).isEmpty());

    // A newer one found stops the install with a message.
    const QString newerProperty = newer.value(QStringLiteral("ActionProperty"));
    const QList<Row> conditions = table(m_msi, QStringLiteral("LaunchCondition"));
    QCOMPARE(conditions.size(), 1);
    QVERIFY(conditions[0].value(QStringLiteral("Condition")).contains(QStringLiteral("NOT ") + newerProperty));
    QVERIFY(conditions[0].value(QStringLiteral("Description")).contains(QStringLiteral("newer version")));

    // Sequence: related products found before the conditions are checked; the
    // older product removed after validation, before this one installs a file.
    QMap<QString, int> step;
    for (const Row &row : table(m_msi, QStringLiteral("InstallExecuteSequence")))
        step[row.value(QStringLiteral("Action"))] = row.value(QStringLiteral("Sequence")).toInt();
    // An action missing from the sequence reads as 0, which would satisfy a "comes before" check
    // below. Requiring a positive number first rules that out.
    for (const char *action : {"FindRelatedProducts", "LaunchConditions", "InstallValidate", "RemoveExistingProducts",
                               "InstallInitialize", "InstallFiles"})
        QVERIFY2(step.value(QString::fromLatin1(action)) > 0, action);
    QVERIFY(step["FindRelatedProducts"] < step["LaunchConditions"]);
    QVERIFY(step["InstallValidate"] < step["RemoveExistingProducts"]);
    // Removing the older product before InstallInitialize places the removal outside the new
    // product's own transaction, so its files are gone before the new ones are copied.
    QVERIFY(step["RemoveExistingProducts"] < step["InstallInitialize"]);
    QVERIFY(step["RemoveExistingProducts"] < step["InstallFiles"]);
}

// Windows Installer takes a package of an installed product code as that
// product: the same version again changes nothing, another one is another product.
void TestRelease::productCodeFollowsVersion()
{
    const QString again = package({});
    QVERIFY(!again.isEmpty());
    // A version given on the command line replaces the project's own, which yields a second
    // product without touching the source tree.
    const QString other = package({QStringLiteral("--version"), QStringLiteral("1.2.3")});
    QVERIFY(!other.isEmpty());
    QVERIFY(other.endsWith(QStringLiteral("/Corvane-1.2.3-x64.msi")));
    const QMap<QString, QString> first = properties(m_msi), second = properties(again), third = properties(other);
    QCOMPARE(third.value(QStringLiteral("ProductVersion")), QStringLiteral("1.2.3"));
    // A missing or malformed code parses to a null UUID, whose version is unknown. Checking this
    // first keeps the equality below from passing on two empty strings.
    QVERIFY(QUuid::fromString(first.value(QStringLiteral("ProductCode"))).version() != QUuid::VerUnknown);
    QCOMPARE(second.value(QStringLiteral("ProductCode")), first.value(QStringLiteral("ProductCode")));
    QVERIFY(third.value(QStringLiteral("ProductCode")) != first.value(QStringLiteral("ProductCode")));
    // The upgrade code must stay the same across versions, since it is what the Upgrade table
    // searches by. Only the product code changes.
    QCOMPARE(third.value(QStringLiteral("UpgradeCode")), first.value(QStringLiteral("UpgradeCode")));
    // The detecting row has to move with the version on the command line, or 1.2.3 would judge
    // what is newer by another version's number.
    QCOMPARE(rowWhere(table(other, QStringLiteral("Upgrade")), QStringLiteral("VersionMin"), QStringLiteral("1.2.3"))
                 .value(QStringLiteral("Attributes")),
             QStringLiteral("2"));
    QFile::remove(other);
}

// Versions Windows Installer cannot compare, or would compare wrongly.
void TestRelease::refusesBadVersions_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("two fields") << "2.0";
    QTest::newRow("four fields") << "1.0.0.1";
    QTest::newRow("a suffix") << "1.0.0-rc1";
    QTest::newRow("major above 255") << "256.0.0";
    QTest::newRow("minor above 255") << "1.256.0";
    QTest::newRow("build above 65535") << "1.0.65536";
    // The empty text is still passed as an argument of its own after --version, so the script sees
    // a version that is empty, not an option without a value.
    QTest::newRow("empty") << "";
}

void TestRelease::refusesBadVersions()
{
    QFETCH(QString, version);
    const QString name = QStringLiteral("Corvane-%1-x64.msi").arg(version);
    Run result;
    // Refusal means three things together: no path, a status other than 0, and a message showing
    // the form X.Y.Z. The last check makes sure no package with the refused version in its name
    // was left in the build folder.
    QVERIFY(package({QStringLiteral("--version"), version}, {}, &result).isEmpty());
    QVERIFY(result.status != 0);
    QVERIFY2(result.output.contains(QStringLiteral("X.Y.Z")), qPrintable(result.output));
    QVERIFY(!QFileInfo::exists(build() + QLatin1Char('/') + name));
}

void TestRelease::unsignedSaysSoInOneLine()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_SIGN_CERT"));
    environment.remove(QStringLiteral("CORVANE_SIGN_KEY"));
    Run result;
    const QString msi = package({}, environment, &result);
    QVERIFY(!msi.isEmpty());
    // Leaving out the first letter matches both "Unsigned" and "unsigned". Exactly one line may
    // say it, and that line must name the variable that would turn signing on.
    const QStringList said = result.output.split(QLatin1Char('\n')).filter(QStringLiteral("nsigned"));
    QCOMPARE(said.size(), 1);
    QVERIFY(said[0].contains(QStringLiteral("CORVANE_SIGN_CERT")));

    // verify() needs some authority to check against. This one signed nothing, and the package
    // must fail against it.
    Authority authority;
    QVERIFY(makeAuthority(m_dir.filePath(QStringLiteral("unsigned-ca")), QStringLiteral("Unused CA"), authority));
    QVERIFY(verify(msi, authority.ca).status != 0);
}

// Signs with one authority and checks the results against two. The program inside the package and
// the package itself must verify with the right one, fail with the other, and fail again once a
// byte is changed.
void TestRelease::signsProgramAndPackage()
{
    Authority authority, stranger;
    QVERIFY(makeAuthority(m_dir.filePath(QStringLiteral("ca")), QStringLiteral("Release test CA"), authority));
    QVERIFY(makeAuthority(m_dir.filePath(QStringLiteral("other-ca")), QStringLiteral("Another CA"), stranger));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_SIGN_CERT"), authority.cert);
    environment.insert(QStringLiteral("CORVANE_SIGN_KEY"), authority.key);
    // Without a server named the signing needs no network, and the check below for the absent time
    // stamp holds on any machine.
    environment.remove(QStringLiteral("CORVANE_SIGN_TIMESTAMP"));
    Run result;
    // The signing tests use 1.0.1, 1.0.2 and 1.0.3, so the packages they make or look for have
    // different names.
    const QString msi = package({QStringLiteral("--version"), QStringLiteral("1.0.1")}, environment, &result);
    QVERIFY(!msi.isEmpty());
    QVERIFY(!result.output.contains(QStringLiteral("nsigned")));
    // The build's own program stays as it was built.
    QCOMPARE(Files::read(build() + QStringLiteral("/bin/Corvane.scr")), smallProgram());

    QTemporaryDir out;
    QVERIFY(out.isValid());
    QCOMPARE(run(QStringLiteral("msiextract"), {QStringLiteral("-C"), out.path(), msi}).status, 0);
    QDirIterator it(out.path(), {QStringLiteral("Corvane.scr")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(it.hasNext());
    const QString scr = it.next();
    // The packaged program must differ from the one built, which together with the check above
    // shows that a copy was signed.
    QVERIFY(Files::read(scr) != smallProgram());

    for (const QString &file : {scr, msi}) {
        const Run good = verify(file, authority.ca);
        QVERIFY2(good.status == 0, qPrintable(file + QLatin1Char('\n') + good.output));
        // OpenSSL versions differ in whether they print spaces round the equals sign, so both
        // spellings are accepted.
        QVERIFY2(good.output.contains(QStringLiteral("CN=Corvane signer")) ||
                     good.output.contains(QStringLiteral("CN = Corvane signer")),
                 qPrintable(good.output));
        // Success with the right authority alone would not show that the chain is checked. The
        // stranger's certificate must make the same file fail.
        QVERIFY2(verify(file, stranger.ca).status != 0, qPrintable(file + QStringLiteral(" verified by another CA")));
        QVERIFY2(good.output.contains(QStringLiteral("Timestamp is not available")), qPrintable(good.output));
    }

    // One byte changed in the signed content: in the program's code, in the package's cabinet.
    const QString changedScr = m_dir.filePath(QStringLiteral("changed.scr"));
    // Offset 0x200 is the single code byte of smallProgram(). Changing it leaves the headers
    // readable, so the failure comes from the content and not from a broken file.
    QVERIFY(Files::write(changedScr, withByteChanged(Files::read(scr), 0x200)));
    QVERIFY(verify(changedScr, authority.ca).status != 0);
    const QByteArray package = Files::read(msi);
    // MSCF is the mark at the start of a cabinet. indexOf gives -1 if there is none, and the check
    // below stops the test before that could be used as a position.
    const int cabinet = package.indexOf("MSCF");
    QVERIFY(cabinet > 0);
    const QString changedMsi = m_dir.filePath(QStringLiteral("changed.msi"));
    // The fixed part of a cabinet's header is 36 bytes, so 64 bytes on the change falls behind it
    // and leaves the mark itself alone.
    QVERIFY(Files::write(changedMsi, withByteChanged(package, cabinet + 64)));
    QVERIFY(verify(changedMsi, authority.ca).status != 0);
    QFile::remove(msi);
}

void TestRelease::signingNeedsBothFiles()
{
    Authority authority;
    QVERIFY(makeAuthority(m_dir.filePath(QStringLiteral("half-ca")), QStringLiteral("Half CA"), authority));
    // Each turn clears both variables and sets one, so the half that is missing is missing even
    // where the machine defines it.
    for (const QString &only : {QStringLiteral("CORVANE_SIGN_CERT"), QStringLiteral("CORVANE_SIGN_KEY")}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("CORVANE_SIGN_CERT"));
        environment.remove(QStringLiteral("CORVANE_SIGN_KEY"));
        // The name's ending picks the matching file: CORVANE_SIGN_CERT gets the certificate, the
        // other variable the key. The value given is thus good, and only the absent partner can
        // cause the refusal.
        environment.insert(only, only.endsWith(QStringLiteral("CERT")) ? authority.cert : authority.key);
        Run result;
        QVERIFY2(package({QStringLiteral("--version"), QStringLiteral("1.0.2")}, environment, &result).isEmpty(),
                 qPrintable(only));
        QVERIFY(result.status != 0);
        QVERIFY(!QFileInfo::exists(build() + QStringLiteral("/Corvane-1.0.2-x64.msi")));
    }
}

// With CORVANE_SIGN_TIMESTAMP naming a server, both signatures carry its
// time stamp: one request for the program and one for the package, answered
// by a server of the test's own.
void TestRelease::timeStampsWhenAServerIsNamed()
{
    Authority authority;
    const QString folder = m_dir.filePath(QStringLiteral("stamped-ca"));
    QVERIFY(makeAuthority(folder, QStringLiteral("Stamping CA"), authority));
    QString config;
    QVERIFY(makeTimeStampSigner(folder, config));

    QProcess server;
    // Errors go to the test's own log, so the server's standard output holds just the lines that
    // are read below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {Source + QStringLiteral("/tests/fixtures/release/timestamp_server.py"), config});
    QVERIFY(server.waitForStarted());
    // The port is read once a full line has come, as half a number would parse as a wrong port.
    // The wait ends after 30 seconds, and each single wait is at least 1 ms.
    QDeadlineTimer deadline(30000);
    while (!server.canReadLine() && !deadline.hasExpired())
        server.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    // No line, or one that is not a number, turns into 0 and fails the check.
    const int port = server.readLine().trimmed().toInt();
    QVERIFY2(port > 0, "the time-stamp server named no port");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANE_SIGN_CERT"), authority.cert);
    environment.insert(QStringLiteral("CORVANE_SIGN_KEY"), authority.key);
    // The server reports its own port, so the test needs no fixed number that another program
    // might already hold.
    environment.insert(QStringLiteral("CORVANE_SIGN_TIMESTAMP"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    const QString msi = package({QStringLiteral("--version"), QStringLiteral("1.0.3")}, environment);
    // What the server wrote while package() was blocking still has to be taken from the pipe
    // before it is counted.
    server.waitForReadyRead(1000);
    const int answered = int(server.readAll().count("answered"));
    // Stopped ahead of the checks, because a failed QVERIFY leaves the function at once.
    server.kill();
    server.waitForFinished();
    QVERIFY(!msi.isEmpty());
    QCOMPARE(answered, 2);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    QCOMPARE(run(QStringLiteral("msiextract"), {QStringLiteral("-C"), out.path(), msi}).status, 0);
    QDirIterator it(out.path(), {QStringLiteral("Corvane.scr")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(it.hasNext());
    // The list is built once, so it.next() is called a single time and gives the extracted
    // program.
    for (const QString &file : {it.next(), msi}) {
        // The time stamp has a certificate chain of its own, checked against -TSA-CAfile. The same
        // authority issued both certificates here, so the same file serves twice.
        const Run stamped = run(QStringLiteral("osslsigncode"), {QStringLiteral("verify"), QStringLiteral("-CAfile"),
                                                                 authority.ca, QStringLiteral("-TSA-CAfile"),
                                                                 authority.ca, QStringLiteral("-in"), file});
        QVERIFY2(stamped.status == 0, qPrintable(stamped.output));
        // The one line that osslsigncode 2.5 (Debian 12) and later versions alike
        // print once the time stamp's own signature chains to the authority.
        QVERIFY2(stamped.output.contains(QStringLiteral("Timestamp Server Signature verification: ok")) &&
                     !stamped.output.contains(QStringLiteral("Timestamp is not available")),
                 qPrintable(stamped.output));
    }
    QFile::remove(msi);
}

// What software centres read: valid without the network, naming the desktop
// entry that is installed and the package's home page.
void TestRelease::metainfoValidates()
{
    const QString metainfo = Source + QStringLiteral("/resources/linux/example.corvane.Corvane.metainfo.xml");
    // Without colour codes the tool's output stays plain text that the failure message can show.
    const Run validated = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                               QStringLiteral("--no-color"), metainfo});
    QVERIFY2(validated.status == 0, qPrintable(validated.output));
    const QString text = QString::fromUtf8(Files::read(metainfo));
    const QString desktop =
        QRegularExpression(QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>")).match(text).captured(1);
    QVERIFY(QFileInfo::exists(Source + QStringLiteral("/resources/linux/") + desktop));
    QVERIFY(text.contains(QStringLiteral("<project_license>MIT</project_license>")));
    const QString homepage =
        QRegularExpression(QStringLiteral("<url type=\"homepage\">([^<]+)</url>")).match(text).captured(1);
    const QString control = QString::fromUtf8(Files::read(Source + QStringLiteral("/debian/control")));
    // debian/control holds many fields, so the multiline option is needed for ^ and $ to pick out
    // the Homepage line. Its address must equal the metainfo's to the letter, a closing slash
    // included.
    QCOMPARE(QRegularExpression(QStringLiteral("^Homepage: (\\S+)$"), QRegularExpression::MultilineOption)
                 .match(control)
                 .captured(1),
             homepage);
}

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRelease)
#include "tst_release.moc"
