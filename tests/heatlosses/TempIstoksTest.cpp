// The save batch of the actual monthly temperatures, byte for byte: two network types with three
// sources each give one DELETE over both types and all six sources, then six INSERT lines, CR
// between the statements, numbers with a point whatever the locale.
#include "heatlosses/TempIstoks.h"
#include <QLocale>
#include <gtest/gtest.h>

TEST(TempIstoksBatch, TwoNetworksOfThreeSourcesByteForByte)
{
    const QLocale was;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::vector<TTempNode> rows;
    const int ids[] = {11, 12, 13, 21, 22, 23};
    for (int i = 0; i < 6; ++i) {
        TTempNode n;
        n.Id = ids[i];
        n.IdNet = i < 3 ? 1 : 4;
        n.aType = 1;
        n.KolChasov = 700 + i;
        n.TempP = 90.5 + i;
        n.TempO = 50;
        n.TempVoz = -7.25;
        n.TempGrunt = 0.1;
        n.TempHV = 5;
        rows.push_back(n);
    }
    QVector<const TTempNode *> sources;
    for (const TTempNode &n : rows)
        sources << &n;
    const QString text = TempsIstsBatchText(3, 5, 2019, {1, 4}, sources);
    QLocale::setDefault(was);

    QString expected = QStringLiteral("BEGIN TRANSACTION \rDELETE FROM IstokTempers WHERE IdObject=3 AND IdNetwork  IN (1,4) AND Month=5 AND Year=2019 "
                                      "AND IdIstok in (11,12,13,21,22,23) \r");
    for (int i = 0; i < 6; ++i)
        expected += QStringLiteral(" INSERT INTO IstokTempers (IdIstok,IdObject,IdNetwork,KolChasov,Month,Year,TempP,TempO,TempVoz,TempGrunt,TempHV) "
                                   "VALUES (%1,3,%2,%3,5,2019,%4,50,-7.25,0.1,5)\r")
                        .arg(ids[i])
                        .arg(i < 3 ? 1 : 4)
                        .arg(700 + i)
                        .arg(QString::number(90.5 + i));
    expected += QStringLiteral("\r COMMIT TRANSACTION");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    // No source row: nothing to send.
    EXPECT_TRUE(TempsIstsBatchText(3, 5, 2019, {1}, {}).isEmpty());
}
