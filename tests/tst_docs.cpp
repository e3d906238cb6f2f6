// The documents name files of the tree (the code map, scripts, fixtures) and
// link to one another: every such path must exist, so that a file moved or
// renamed leaves no stale path behind for a newcomer to follow.

#include "support/Files.h"

#include <QtTest>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString source = QStringLiteral(CORVANE_SOURCE_DIR);

// The tree's top folders: a path in backticks that starts with one is the tree's.
const QStringList topFolders = {"app", "bench", "cmake", "debian", "docs", "resources", "tests", "tools", "ui", "view"};

// A file as the code map names it: whole, or a class by its name (.h and .cpp), or a folder.
bool exists(const QString &path)
{
    const QString full = source + QLatin1Char('/') + path;
    return QFileInfo::exists(full) || QFileInfo::exists(full + QStringLiteral(".h"))
        || QFileInfo::exists(full + QStringLiteral(".cpp"));
}

bool looksLikeTreePath(const QString &token)
{
    const int slash = token.indexOf(QLatin1Char('/'));
    if (slash <= 0 || !topFolders.contains(token.left(slash)))
        return false;
    // Patterns and placeholders name no one file.
    static const QRegularExpression pattern(QStringLiteral("[<>*$]|\\.\\.\\."));
    return !pattern.match(token).hasMatch();
}

// The tree's paths a document names in inline code, in its indented code
// blocks and as the targets of its links (relative to the document).
QStringList missingPaths(const QString &text, const QString &documentFolder)
{
    QStringList tokens;
    static const QRegularExpression code(QStringLiteral("`([^`\\n]+)`"));
    for (auto it = code.globalMatch(text); it.hasNext();)
        tokens += it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("    ")))
            tokens += line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    QStringList missing;
    for (QString token : qAsConst(tokens)) {
        if (token.startsWith(QLatin1String("./")))
            token.remove(0, 2);
        while (!token.isEmpty() && QStringLiteral(",;:)(").contains(token.back()))
            token.chop(1);
        if (looksLikeTreePath(token) && !exists(token) && !missing.contains(token))
            missing << token;
    }

    static const QRegularExpression link(QStringLiteral("\\]\\(([^)#\\s]+)(#[^)]*)?\\)"));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")))
            continue;
        const QString path = QDir::cleanPath(documentFolder + QLatin1Char('/') + target);
        if (!exists(path) && !missing.contains(path))
            missing << path;
    }
    return missing;
}

}

class TestDocs : public QObject
{
    Q_OBJECT

private slots:
    void pathsExist_data();
    void pathsExist();
    void wrongPathsFound();
};

void TestDocs::pathsExist_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("README.md") << QStringLiteral("README.md");
    const QStringList docs = QDir(source + QStringLiteral("/docs")).entryList({QStringLiteral("*.md")}, QDir::Files);
    QVERIFY2(!docs.isEmpty(), "docs/ holds no document");
    for (const QString &doc : docs)
        QTest::newRow(qPrintable(doc)) << QStringLiteral("docs/") + doc;
}

void TestDocs::pathsExist()
{
    QFETCH(QString, document);
    const QByteArray text = Files::read(source + QLatin1Char('/') + document);
    QVERIFY2(!text.isEmpty(), qPrintable(document + QStringLiteral(" cannot be read")));
    const QStringList missing = missingPaths(QString::fromUtf8(text), QFileInfo(document).path());
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no such path: ") + missing.join(QStringLiteral(", "))));
}

// Paths of every kind the check reads, some of them wrong: it finds exactly those.
void TestDocs::wrongPathsFound()
{
    const QString text = QStringLiteral(
        "The saver's windows (`app/screens/SaverWindows`, once `app/SaverWindows`) and `view/River.cpp`.\n"
        "A pattern `tools/*.sh`, a placeholder `build/corvane-<n>`, a file elsewhere `/usr/bin/env`.\n"
        "See [testing](docs/testing.md#labels) and [gone](docs/gone.md), or [the site](https://corvane.example/).\n"
        "\n"
        "    tools/windows/package.sh [--version X.Y.Z]   # and tests/fixtures/golden/missing.sh,\n");
    QCOMPARE(missingPaths(text, QStringLiteral(".")),
             QStringList({QStringLiteral("app/SaverWindows"), QStringLiteral("tests/fixtures/golden/missing.sh"),
                          QStringLiteral("docs/gone.md")}));
}

QTEST_GUILESS_MAIN(TestDocs)
#include "tst_docs.moc"
