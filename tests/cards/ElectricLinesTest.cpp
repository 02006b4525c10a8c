// The electric lines list and line card against the stand-in server: the filter text read by
// python's json for every pair of choices, no reload without "Обновить", the length column with
// and without the measured length, dates and years, sorting, the picker, access below 2, the
// export read back by openpyxl, the measured lengths against shapely, the card's new line, its
// empty choices and date, its printout's rows.
#include "CardKit.h"
#include "ExternalTool.h"
#include "ReportPdfText.h"
#include "WorkbookReadBack.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "cards/electric/journals/TestKinds.h"
#include "cards/electric/lines/EditLineSprForm.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "model/blob/GeomSQL.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

class ElLines : public CardFixture
{
protected:
    QStringList Column(TTreeGrid *g, int c)
    {
        QStringList out;
        for (int i = 0; i < g->TopCount(); ++i)
            out << g->Text(g->TopNode(i), c);
        return out;
    }
};

// Every pair of filter choices: the text is a JSON object python reads with the two integers;
// the list follows it only after "Обновить".
TEST_F(ElLines, FilterTextForEveryPairAndNoReloadWithoutRefresh)
{
    TElectricLinesSprForm f(nullptr);
    ASSERT_EQ(f.LinesVST->TopCount(), 3);
    QJsonArray texts;
    QJsonArray expected;
    for (int u = 0; u < f.UClassCB->count(); ++u)
        for (int t = 0; t < f.TypesCB->count(); ++t) {
            f.UClassCB->setCurrentIndex(u);
            f.TypesCB->setCurrentIndex(t);
            texts.append(f.FilterText());
            expected.append(QJsonArray{f.UClassCB->itemData(u).toInt(), t == 0 ? -1 : t - 1});
        }
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import sys, json\n"
                                                                           "d = json.load(sys.stdin)\n"
                                                                           "print(json.dumps([[json.loads(t)['UClass'], json.loads(t)['Tip']] "
                                                                           "for t in d]))")},
                                     QString::fromUtf8(QJsonDocument(texts).toJson()));
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(out->toUtf8()).array(), expected);
    EXPECT_EQ(f.UClassCB->itemText(0), QStringLiteral("все"));
    // Types "КЛ" only: nothing changes until "Обновить".
    f.UClassCB->setCurrentIndex(0);
    f.TypesCB->setCurrentIndex(2);
    EXPECT_EQ(f.LinesVST->TopCount(), 3);
    QTest::mouseClick(f.RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(Column(f.LinesVST, 0), QStringList{QStringLiteral("КЛ-6 кВ ТП-1 - ЭС-1")});
}

// Cells: the entered length, with the measured one in brackets when asked; the repair date, an
// empty one; the year 0; a type outside 0..4 empty; sorting by the entered length.
TEST_F(ElLines, CellsAndSorting)
{
    srv.Exec(QStringLiteral("UPDATE ELines SET Dlina = 1200 WHERE Id = 1"));
    srv.Exec(QStringLiteral("UPDATE ELines SET Dlina = 9, Tip = 7 WHERE Id = 3"));
    TElectricLinesSprForm f(nullptr);
    TTreeNode *one = f.LinesVST->FindById(1);
    TTreeNode *three = f.LinesVST->FindById(3);
    ASSERT_TRUE(one && three);
    const QLocale l;
    EXPECT_EQ(f.LinesVST->Text(one, 5), QStringLiteral("1200"));
    f.FactLengthCB->setChecked(true);
    const TRecNode *r = f.Rec(one);
    EXPECT_EQ(f.LinesVST->Text(one, 5), QStringLiteral("1200 [%1]").arg(l.toString(r->ADlina + r->KDlina, 'f', 2)));
    EXPECT_EQ(f.LinesVST->Text(one, 10), QStringLiteral("2024.06.15"));
    EXPECT_EQ(f.LinesVST->Text(three, 10), QString());
    EXPECT_EQ(f.LinesVST->Text(three, 4), QStringLiteral("0"));
    EXPECT_EQ(f.LinesVST->Text(three, 2), QString());
    EXPECT_EQ(f.LinesVST->Text(one, 2), QStringLiteral("ВЛ"));
    // The first click sorts descending, the next ascending; length by the entered value.
    QTest::mouseClick(f.LinesVST->header()->viewport(), Qt::LeftButton, {},
                      QPoint(f.LinesVST->header()->sectionViewportPosition(5) + 5, 5));
    EXPECT_EQ(f.LinesVST->TopNode(0)->Id, 1);
    QTest::mouseClick(f.LinesVST->header()->viewport(), Qt::LeftButton, {},
                      QPoint(f.LinesVST->header()->sectionViewportPosition(5) + 5, 5));
    EXPECT_EQ(f.LinesVST->TopNode(0)->Id, 3);
}

// The picker: a listed id is focused and chosen; an unlisted one leaves no focus and "Выбрать"
// does nothing. Below level 2 the add, edit and delete buttons are off.
TEST_F(ElLines, PickerAndAccess)
{
    TElectricLinesSprForm f(nullptr);
    f.SetIsGetMode(true);
    EXPECT_FALSE(f.GetBtn->isHidden());
    f.SetIdRec(99);
    EXPECT_EQ(f.LinesVST->FocusedNode(), nullptr);
    f.GetBtnClick();
    EXPECT_EQ(f.IdRec(), 0);
    f.SetIdRec(2);
    f.GetBtnClick();
    EXPECT_EQ(f.IdRec(), 2);
    EXPECT_EQ(f.CapRec, QStringLiteral("КЛ-6 кВ ТП-1 - ЭС-1"));
    EXPECT_EQ(f.result(), 1);

    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Spravochnik_ELLines'"));
    LoadAccRules();
    TElectricLinesSprForm g(nullptr);
    EXPECT_FALSE(g.AddBtn->isEnabled());
    EXPECT_FALSE(g.EditBtn->isEnabled());
    EXPECT_FALSE(g.DelBtn->isEnabled());
    EXPECT_TRUE(g.RefreshBtn->isEnabled());
    EXPECT_TRUE(g.ToExcelBtn->isEnabled());
    // The server refuses a new line to that role.
    EXPECT_THROW(DM->AppServer(QStringLiteral("ElectroLines"), {0, 0, QString(), 21}), std::exception);
}

// "Экспорт": openpyxl reads the captions in row 0, no id column, the first column widened.
TEST_F(ElLines, ExportReadBackByOpenpyxl)
{
    if (!HasSystemPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TElectricLinesSprForm f(nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("l.xlsx"));
    const auto ask = AskExcelFileName;
    AskExcelFileName = [file](QWidget *, const QString &) { return file; };
    f.ToExcelBtnClick();
    AskExcelFileName = ask;
    const auto sheet = ReadBackWorkbook(file);
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->value({0, 0}).Value.toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(sheet->value({0, 10}).Value.toString(), QStringLiteral("Дата ремонта"));
    EXPECT_FALSE(sheet->contains({0, 11}));
    EXPECT_EQ(sheet->value({1, 0}).Value.toString(), f.LinesVST->Text(f.LinesVST->TopNode(0), 0));
    const auto widths = RunExternalTool(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral("-c"), QStringLiteral("import openpyxl, sys\n"
                                                                              "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                                              "d = ws.column_dimensions\n"
                                                                              "print(d['A'].width or 0, d['B'].width or 0)"),
                                         file},
                                        QString());
    ASSERT_TRUE(widths.has_value());
    const std::vector<double> w = NumbersOf(*widths);
    ASSERT_EQ(w.size(), 2u) << widths->toStdString();
    EXPECT_GT(w[0], w[1]);
}

// ADlina and KDlina are the planar lengths of the line's stored sections, as shapely has them.
TEST_F(ElLines, MeasuredLengthsAgreeWithShapely)
{
    if (!HasSystemPythonModule("shapely"))
        GTEST_SKIP() << "python3-shapely is not installed";
    // A second overhead section on line 1, so that the sum has two parts.
    TRealPointsArr pts{{0, 0}, {30, 40}, {30, 100}};
    srv.Run([&](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, Shape) VALUES (1, 9800, 310, ?)"), {SavePolylineToBytes(pts)});
        e.Db().Exec(QStringLiteral("INSERT INTO EL_AirLineInfo (IdObject, Id, IdLine) VALUES (1, 9800, 1)"));
    });
    TElectricLinesSprForm f(nullptr);
    QJsonArray lines;
    for (int id : {1, 2}) {
        QJsonArray air, kab;
        for (const auto &[table, out] : {std::pair{"EL_AirLineInfo", &air}, std::pair{"EL_KabLineInfo", &kab}}) {
            const QString ids = Scalar(QStringLiteral("SELECT group_concat(Id) FROM %1 WHERE IdObject = 1 AND IdLine = ?").arg(QLatin1String(table)), {id})
                                    .toString();
            for (const QString &s : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                TRealPointsArr p;
                ASSERT_TRUE(ReadPolylineFromBytes(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {s.toInt()}).toByteArray(), p));
                QJsonArray coords;
                for (const TRealPoint &q : p)
                    coords.append(QJsonArray{q.X, q.Y});
                out->append(coords);
            }
        }
        lines.append(QJsonArray{air, kab});
    }
    const auto out = RunExternalTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), QStringLiteral("import sys, json\n"
                                                                           "from shapely.geometry import LineString\n"
                                                                           "for a, k in json.load(sys.stdin):\n"
                                                                           "    print(sum(LineString(c).length for c in a), sum(LineString(c).length for c in k))")},
                                     QString::fromUtf8(QJsonDocument(lines).toJson()));
    ASSERT_TRUE(out.has_value());
    const QStringList rows = out->trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), 2) << out->toStdString();
    for (int i = 0; i < 2; ++i) {
        const std::vector<double> v = NumbersOf(rows[i]);
        const TRecNode *r = f.Rec(f.LinesVST->FindById(i + 1));
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->ADlina, v[0], 1e-6);
        EXPECT_NEAR(r->KDlina, v[1], 1e-6);
    }
    EXPECT_GT(f.Rec(f.LinesVST->FindById(1))->ADlina, 110.0);
}

// The card: a new line through mode 21 takes its id; empty choices store -1, the empty date
// none; "паспорт" of an element that is not loaded does nothing; the printout's rows skip ids of
// 0 and below.
TEST_F(ElLines, NewLineEmptyChoicesAndPrintRows)
{
    LogCalls({{"ElectroLines", 3}});
    {
        TEditLineSprForm card(nullptr);
        card.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Log().isEmpty());
        card.CaptionEdit->setText(QStringLiteral("Новая"));
        card.ClassesCB->setCurrentIndex(-1);
        card.TypesCBox->setCurrentIndex(-1);
        card.PrinCBox->setCurrentIndex(-1);
        card.OkBtnClick();
        EXPECT_EQ(card.result(), 1);
        EXPECT_EQ(Log(), QStringList{QStringLiteral("ElectroLines 21")});
        ASSERT_GT(card.Id, 3);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption || '|' || UClass || '|' || Tip || '|' || Prin || '|' || IFNULL(DateRem, 'нет') FROM ELines WHERE Id = ?"),
                         {card.Id})
                      .toString(),
                  QStringLiteral("Новая|-1|-1|-1|нет"));
    }
    // The line's poles are those attached to its sections: the demo's first, and here the second.
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO EL_UchElems (IdObject, IdUch, IdElem, Tip) SELECT 1, a.Id, s.Id, 303 FROM EL_AirLineInfo a, Schem s "
                            "WHERE a.IdObject = 1 AND a.IdLine = 1 AND s.IdObject = 1 AND s.Cod = 'Оп-2'"));
    TEditLineSprForm card(nullptr);
    card.Id = 1;
    card.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(card.OporsLB->count(), 2);
    EXPECT_EQ(card.ProletsVST->TopCount(), 2);
    EXPECT_EQ(card.DamagesGrid->Grid->TopCount(), 1);
    EXPECT_EQ(card.TestsGrid->Grid->Text(card.TestsGrid->Grid->TopNode(0), 0), TestKindCaption(11));
    // Not loaded: the card's element arrays are the stand-ins', electric poles are not among them.
    card.OporsLB->setCurrentRow(0);
    QTest::mouseClick(card.OporaInfoBtn, Qt::LeftButton);
    EXPECT_EQ(card.PrintRows(1), (QList<QStringList>{{card.OporsLB->item(0)->text()}, {card.OporsLB->item(1)->text()}}));
    EXPECT_EQ(card.PrintRows(2).size(), 2);
    EXPECT_EQ(card.PrintRows(8).size(), 1);
    EXPECT_EQ(card.PrintRows(8)[0][0], QStringLiteral("02.03.2024 08:15"));
    EXPECT_EQ(card.PrintTexts().value(QStringLiteral("NameMemo")), QStringLiteral("ВЛ-0,4 кВ Ф-1"));
    // A row without a stored id is left out of the printout.
    card.DamagesGrid->Grid->AddChild(nullptr, 0);
    EXPECT_EQ(card.PrintRows(8).size(), 1);
    // The printout: the title, the nine bands with their rows, as pdftotext reads it.
    QTemporaryDir dir;
    std::unique_ptr<TReportShablon> report = card.Report();
    const auto text = ReportPdfText(*report, dir.filePath(QStringLiteral("line.pdf")));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString flat = QString(*text).simplified();
    for (const char *s : {"Паспортные данные электролинии", "ВЛ-0,4 кВ Ф-1", "ИН-0401", "Опоры", "Пролеты", "Муфты", "Трубы",
                          "ТО и ремонт", "Дефекты", "Отключения", "Повреждения", "Испытания", "Оп-1", "Оп-2", "Замена опоры",
                          "Наклон опоры", "02.03.2024 08:15", "Обходчик", "Иванов И.И.", "Страница"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s;
}

} // namespace
