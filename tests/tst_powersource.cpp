// Whether the machine runs on battery, read from folders laid out like the
// kernel's power supplies, as laptops, desktops and docked machines lay them.

#include "platform/visibility/PowerSource.h"

#include <QtTest>

using Supplies = QMap<QString, QStringList>; // supply -> "file=value" entries
// Registering the map with Qt's meta-type system lets QtTest keep it in a data column and QFETCH
// take it out again. The alias also keeps the comma of the map's two types out of the macro's
// arguments.
Q_DECLARE_METATYPE(Supplies)

class TestPowerSource : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with readsSupplies by the _data suffix and runs the test once for
    // each row it adds.
    void readsSupplies_data();
    void readsSupplies();
};

void TestPowerSource::readsSupplies_data()
{
    QTest::addColumn<Supplies>("supplies");
    QTest::addColumn<bool>("onBattery");

    const QStringList mainsOn{"type=Mains", "online=1"};
    const QStringList mainsOff{"type=Mains", "online=0"};
    const QStringList discharging{"type=Battery", "scope=System", "status=Discharging"};
    // Unlike discharging above, this battery names no scope, so the charging row also covers a
    // supply without that file.
    const QStringList charging{"type=Battery", "status=Charging"};

    QTest::newRow("a desktop: no supplies") << Supplies{} << false;
    QTest::newRow("laptop on mains, charging") << Supplies{{"AC", mainsOn}, {"BAT0", charging}} << false;
    QTest::newRow("laptop unplugged") << Supplies{{"AC", mainsOff}, {"BAT0", discharging}} << true;
    QTest::newRow("battery without a scope") << Supplies{{"ADP1", mainsOff}, {"BAT1", {"type=Battery", "status=Discharging"}}}
                                             << true;
    QTest::newRow("no mains supply listed") << Supplies{{"BAT0", discharging}} << true;
    QTest::newRow("two batteries, one discharging") << Supplies{{"AC", mainsOff}, {"BAT0", discharging},
                                                                {"BAT1", {"type=Battery", "status=Full"}}}
                                                    << true;
    QTest::newRow("full, unplugged: not discharging") << Supplies{{"AC", mainsOff}, {"BAT0", {"type=Battery", "status=Full"}}}
                                                      << false;
    // The AC supply says online=0 here, yet the USB supply says online=1. One supply that is
    // online is enough for false, even while BAT0 reports Discharging.
    QTest::newRow("plugged in through USB-C") << Supplies{{"AC", mainsOff}, {"ucsi-source-psy-1", {"type=USB", "online=1"}},
                                                          {"BAT0", discharging}}
                                              << false;
    // scope=Device marks a battery that powers a peripheral. It is discharging with no mains
    // supply listed, and the answer is still false. The next row adds BAT0, and that system
    // battery alone turns the answer to true.
    QTest::newRow("a desktop with a wireless mouse's battery")
        << Supplies{{"hidpp_battery_0", {"type=Battery", "scope=Device", "status=Discharging"}}} << false;
    QTest::newRow("unplugged, and a mouse's battery")
        << Supplies{{"AC", mainsOff}, {"hidpp_battery_0", {"type=Battery", "scope=Device", "status=Discharging"}},
                    {"BAT0", discharging}}
        << true;
}

void TestPowerSource::readsSupplies()
{
    QFETCH(Supplies, supplies);
    QFETCH(bool, onBattery);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (auto supply = supplies.cbegin(); supply != supplies.cend(); ++supply) {
        QVERIFY(QDir(folder.path()).mkpath(supply.key()));
        for (const QString &entry : supply.value()) {
            // The text before the first '=' names the file and the rest becomes its content:
            // "type=Mains" under AC gives AC/type holding "Mains" and a newline. The QFile closes
            // at the end of each turn, so the content is on disk before suppliesOnBattery reads
            // the folder.
            QFile file(folder.filePath(supply.key() + QLatin1Char('/') + entry.section(QLatin1Char('='), 0, 0)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry.section(QLatin1Char('='), 1).toLatin1() + '\n');
        }
    }
    QCOMPARE(PowerSource::suppliesOnBattery(folder.path()), onBattery);
}

QTEST_GUILESS_MAIN(TestPowerSource)
#include "tst_powersource.moc"
