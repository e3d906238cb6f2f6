// The source tree's shape: every include between the product's rooms runs down
// the layers (core, then view and platform, then ui, then app), and no chain
// of includes, between rooms or between the files of one room, comes back to
// where it started. The build's libraries catch most of this at link time;
// this also catches what links anyway (a header-only include, a cycle inside
// one library).
#include <QDirIterator>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <functional>

namespace {

// The layers, lowest first; a room may include its own layer's rooms or lower ones.
const QHash<QString, int> layerRank = {
    {QStringLiteral("core"), 0},
    {QStringLiteral("view"), 1},
    {QStringLiteral("platform"), 1},
    {QStringLiteral("ui"), 2},
    {QStringLiteral("app"), 3},
};

// A graph as adjacency sets; edges a -> b mean "a includes b".
using Graph = QHash<QString, QSet<QString>>;

struct Tree
{
    Graph rooms; // folder -> folders it includes from
    Graph units; // file without its ending (a .h and its .cpp are one unit) -> units
    QStringList includes; // "from -> to" for every include between product files
};

QString unitOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')));
}

QString roomOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString layerOf(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

Tree readTree(const QString &root, const QStringList &layers)
{
    Tree tree;
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    for (const QString &layer : layers) {
        QDirIterator files(root + QLatin1Char('/') + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = QDir(root).relativeFilePath(files.next());
            QFile file(root + QLatin1Char('/') + path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto matches = include.globalMatch(text);
            while (matches.hasNext()) {
                const QString target = matches.next().captured(1);
                if (!layers.contains(layerOf(target)) || !QFileInfo::exists(root + QLatin1Char('/') + target))
                    continue; // generated headers and the like
                tree.includes << path + QStringLiteral(" -> ") + target;
                if (unitOf(path) != unitOf(target))
                    tree.units[unitOf(path)].insert(unitOf(target));
                if (roomOf(path) != roomOf(target))
                    tree.rooms[roomOf(path)].insert(roomOf(target));
            }
        }
    }
    return tree;
}

// One cycle of the graph as "a -> b -> a", or empty when there is none.
QString findCycle(const Graph &graph)
{
    enum State { Unseen, Open, Done };
    QHash<QString, State> state;
    QStringList path;
    std::function<QString(const QString &)> visit = [&](const QString &node) -> QString {
        state[node] = Open;
        path << node;
        QStringList next = graph.value(node).values();
        next.sort();
        for (const QString &to : next) {
            if (state.value(to, Unseen) == Open)
                return (path.mid(path.indexOf(to)) << to).join(QStringLiteral(" -> "));
            if (state.value(to, Unseen) == Unseen) {
                const QString cycle = visit(to);
                if (!cycle.isEmpty())
                    return cycle;
            }
        }
        path.removeLast();
        state[node] = Done;
        return QString();
    };
    QStringList nodes = graph.keys();
    nodes.sort();
    for (const QString &node : nodes) {
        if (state.value(node, Unseen) == Unseen) {
            const QString cycle = visit(node);
            if (!cycle.isEmpty())
                return cycle;
        }
    }
    return QString();
}

// A small tree written to a temporary folder: the checks must see its faults.
void writeTree(const QString &root, const QHash<QString, QString> &files)
{
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value().toUtf8());
    }
}

QStringList upwardIncludes(const Tree &tree)
{
    QStringList upward;
    for (const QString &edge : tree.includes) {
        const QString from = edge.section(QStringLiteral(" -> "), 0, 0);
        const QString to = edge.section(QStringLiteral(" -> "), 1, 1);
        const int fromRank = layerRank.value(layerOf(from));
        const int toRank = layerRank.value(layerOf(to));
        // Up, or sideways between two layers of one rank (view and platform know nothing of each other).
        if (toRank > fromRank || (toRank == fromRank && layerOf(from) != layerOf(to)))
            upward << edge;
    }
    return upward;
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private slots:
    void theTreeKeepsItsShape();
    void theChecksSeeFaults_data();
    void theChecksSeeFaults();
};

void TestLayers::theTreeKeepsItsShape()
{
    const Tree tree = readTree(QStringLiteral(CORVANE_SOURCE_DIR), layerRank.keys());
    QVERIFY2(tree.includes.size() > 50, "the product's includes were not found");
    const QStringList upward = upwardIncludes(tree);
    QVERIFY2(upward.isEmpty(), qPrintable(QStringLiteral("includes against the layers: ") + upward.join(", ")));
    const QString roomCycle = findCycle(tree.rooms);
    QVERIFY2(roomCycle.isEmpty(), qPrintable(QStringLiteral("rooms in a cycle: ") + roomCycle));
    const QString unitCycle = findCycle(tree.units);
    QVERIFY2(unitCycle.isEmpty(), qPrintable(QStringLiteral("files in a cycle: ") + unitCycle));
}

void TestLayers::theChecksSeeFaults_data()
{
    QTest::addColumn<QString>("includer");
    QTest::addColumn<QString>("included");
    QTest::addColumn<QString>("fault");
    QTest::newRow("view includes the app") << "view/a/A.cpp" << "app/b/B.h" << "upward";
    QTest::newRow("platform includes the view") << "platform/a/A.cpp" << "view/b/B.h" << "upward";
    QTest::newRow("two rooms of the app in a cycle") << "app/b/B.cpp" << "app/a/A.h" << "room cycle";
    QTest::newRow("two files of one room in a cycle") << "app/a/C.cpp" << "app/a/A.h" << "unit cycle";
}

void TestLayers::theChecksSeeFaults()
{
    QFETCH(QString, includer);
    QFETCH(QString, included);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    // A sound tree: app/a/A includes app/b/B; app/a/C.h is included by A.
    QHash<QString, QString> files = {
        {QStringLiteral("app/a/A.h"), QStringLiteral("#include \"app/b/B.h\"\n#include \"app/a/C.h\"\n")},
        {QStringLiteral("app/a/C.h"), QString()},
        {QStringLiteral("app/b/B.h"), QStringLiteral("#include \"core/c/D.h\"\n")},
        {QStringLiteral("core/c/D.h"), QString()},
        {QStringLiteral("view/b/B.h"), QString()},
    };
    writeTree(dir.path(), files);
    const Tree sound = readTree(dir.path(), layerRank.keys());
    QVERIFY(upwardIncludes(sound).isEmpty());
    QVERIFY(findCycle(sound.rooms).isEmpty());
    QVERIFY(findCycle(sound.units).isEmpty());

    files[includer] += QStringLiteral("#include \"%1\"\n").arg(included);
    writeTree(dir.path(), files);
    const Tree faulty = readTree(dir.path(), layerRank.keys());
    QCOMPARE(!upwardIncludes(faulty).isEmpty(), fault == QLatin1String("upward"));
    QCOMPARE(!findCycle(faulty.rooms).isEmpty(), fault == QLatin1String("room cycle"));
    if (fault == QLatin1String("unit cycle"))
        QCOMPARE(findCycle(faulty.units), QStringLiteral("app/a/A -> app/a/C -> app/a/A"));
    else if (fault != QLatin1String("room cycle"))
        QVERIFY(findCycle(faulty.units).isEmpty());
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
