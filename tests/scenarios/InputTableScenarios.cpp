// The input-data tables of point elements as a user meets them: "Теплоснабжение" -> "Исходные"
// -> "Камеры" lists the chambers of the active contour; cells of every kind are edited in place
// and saved at once (the database changes in that cell only); checked rows take one value
// together; "экспорт" writes a workbook; the viewer sees every cell read-only and the server
// refuses a save sent anyway.
#include "InputTableDriver.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "TypeText.h"
#include "WorkbookReadBack.h"
#include "ExternalTool.h"
#include "calc/SourceDat.h"
#include "print/PageOutput.h"
#include "print/report/VLReportPreview.h"
#include "calc/VLTablesGrid.h"
#include "model/ObjectsManadger.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/server/ClientDataModul.h"
#include <QLabel>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QRadioButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// The table of an action on a tab, the action picked from the drop-down of that caption when one
// is given.
TSourceDatForm *OpenTable(TScenario &s, const QString &tab, const QString &action, const QString &caption, const QString &dropDown = {})
{
    if (dropDown.isEmpty()) {
        if (!s.ClickRibbon(tab, action))
            return nullptr;
    } else {
        TMenuDriver menu(action);
        if (!s.ClickRibbon(tab, dropDown))
            return nullptr;
        menu.Wait();
    }
    TScenario::Idle(20);
    return qobject_cast<TSourceDatForm *>(s.WindowCaptioned(QStringLiteral("Исходные данные - ") + caption));
}

// The area "контур" chosen and the table loaded again.
void ShowActiveContour(TSourceDatForm &w)
{
    QTest::mouseClick(w.AreaKontur, Qt::LeftButton, {}, QPoint(6, w.AreaKontur->height() / 2));
    QTest::mouseClick(w.RefreshBtn, Qt::LeftButton);
    TScenario::Idle(10);
}

// Every stored value of the chambers' data rows and element rows, cell by cell.
QMap<QString, QString> ChamberCells(TScenario &s)
{
    QMap<QString, QString> out;
    s.Server().Run([&](ServerEngine &e) {
        for (const char *table : {"TkInfo", "Schem"}) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT * FROM %1 WHERE IdObject = 1 AND Id IN (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 3) "
                                              "ORDER BY Id").arg(QLatin1String(table)));
            while (q.Next())
                for (int i = 0; i < q.ColumnCount(); ++i)
                    if (q.ColumnName(i) != QLatin1String("WhenUpdated"))
                        out.insert(QStringLiteral("%1.%2.%3").arg(QLatin1String(table), q.Value(QStringLiteral("Id")).toString(), q.ColumnName(i)),
                                   q.Value(i).toString());
        }
    });
    return out;
}

// The cells that differ between two snapshots.
QStringList ChangedCells(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    QStringList out;
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (a.value(it.key()) != it.value())
            out << it.key();
    return out;
}

} // namespace

TEST_F(Scenario, EditTheChambersTableFromTheHeatingTab)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourceDatForm *w = OpenTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Камеры"), QStringLiteral("Камеры"), QStringLiteral("Камеры"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // with a source active the window starts with the part of the network it feeds
    EXPECT_TRUE(w->AreaIstok->isChecked());
    ShowActiveContour(*w);
    const int kontur = ObjectsManadger->ActiveKontur.Id;
    const int chambers = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 3 AND IdKontur = ?"), {kontur}).toInt();
    ASSERT_GE(chambers, 3) << "the demo contour has chambers";
    QVector<TTreeNode *> rows = ElementRows(*w);
    EXPECT_EQ(rows.size(), chambers);
    EXPECT_EQ(w->SBarPanel0->text(), QStringLiteral("Элементов: %1").arg(chambers));
    // the totals row is the last one, its caption "ИТОГО:"
    EXPECT_EQ(w->IshVST->Text(w->IshVST->TopNode(w->IshVST->TopCount() - 1), 0), QStringLiteral("ИТОГО:"));
    // a second click only brings the window forward
    {
        TMenuDriver again(QStringLiteral("Камеры"));
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Камеры")));
        again.Wait();
    }
    Idle(20);
    EXPECT_EQ(form->findChildren<TSourceDatForm *>().size(), 1);

    // cells of each kind of one chamber, each saved at once: only that cell changes
    TTreeNode *row = rows.first();
    const int id = TIshTree::Row(row)->ElemId;
    struct Edit
    {
        const char *field;
        const char *typed;       // a text box's text; empty: a list's last item, a date ten days on
        const char *stored;      // the stored value afterwards, as text
    };
    const QString lastOrg = Server().Scalar(QStringLiteral("SELECT Id FROM spr_Organizations ORDER BY Cap DESC LIMIT 1")).toString();
    const Edit edits[] = {{"Dlina", "3,75", "3.75"}, {"KolLukov", "4", "4"}, {"Zagaz", " Есть CO2 ", "Есть CO2"}, {"Drenazh", "", "3"},
                          {"Prin", "", nullptr}, {"DataRem", "", nullptr}};
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.field);
        const auto before = ChamberCells(*this);
        const int col = ColumnOf(*w, e.field);
        ASSERT_GE(col, 0);
        if (*e.typed) {
            ASSERT_TRUE(TypeIntoCell(*w, row, col, QString::fromUtf8(e.typed)));
        } else if (!strcmp(e.field, "DataRem")) {
            auto *d = OpenEditor<QDateEdit>(*w, row, col);
            ASSERT_NE(d, nullptr);
            PressKey(d, Qt::Key_PageUp);
            QTest::keyClick(d, Qt::Key_Return);
        } else {
            auto *c = OpenEditor<QComboBox>(*w, row, col);
            ASSERT_NE(c, nullptr);
            if (!strcmp(e.field, "Prin"))
                EXPECT_EQ(c->itemText(0), QStringLiteral("Не указано"));
            PressKey(c, Qt::Key_End);
            QTest::keyClick(c, Qt::Key_Return);
        }
        Idle(10);
        const QStringList changed = ChangedCells(before, ChamberCells(*this));
        const QString key = QStringLiteral("%1.%2.%3").arg(QLatin1String(strcmp(e.field, "Geo") ? "TkInfo" : "Schem")).arg(id).arg(QLatin1String(e.field));
        EXPECT_EQ(changed, QStringList{key}) << messages.join(QLatin1Char('|')).toStdString();
        const QString stored = ChamberCells(*this).value(key);
        if (!strcmp(e.field, "Prin"))
            EXPECT_EQ(stored, lastOrg);
        else if (!strcmp(e.field, "DataRem"))
            EXPECT_TRUE(stored.startsWith(QLatin1String("2019-06-25"))) << stored.toStdString();
        else
            EXPECT_EQ(stored, QString::fromUtf8(e.stored));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // an edit left unchanged calls nothing and changes nothing
    {
        const auto before = ChamberCells(*this);
        ASSERT_TRUE(TypeIntoCell(*w, row, ColumnOf(*w, "Dlina"), QStringLiteral("3,75")));
        EXPECT_TRUE(ChangedCells(before, ChamberCells(*this)).isEmpty());
    }

    // three rows checked, the group button down, "Да": the value goes into those rows only (the
    // part of the network the source feeds has more chambers than the contour)
    QTest::mouseClick(w->AreaIstok, Qt::LeftButton, {}, QPoint(6, w->AreaIstok->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    rows = ElementRows(*w);
    ASSERT_GE(rows.size(), 4);
    for (int i = 1; i <= 3; ++i) {
        w->IshVST->setCurrentIndex(w->IshVST->IndexOf(rows[i], 0));
        QTest::keyClick(w->IshVST, Qt::Key_Space);
    }
    EXPECT_EQ(w->SBarPanel2->text(), QStringLiteral("Выделено: 3"));
    QTest::mouseClick(w->SetSelectValuesBtn, Qt::LeftButton);
    ASSERT_TRUE(w->SetSelectValuesBtn->isChecked());
    answer = true;
    const auto before = ChamberCells(*this);
    ASSERT_TRUE(TypeIntoCell(*w, rows[1], ColumnOf(*w, "Shirina"), QStringLiteral("1,25")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Изменение для ВСЕХ выделенных элементов.")));
    QStringList expected;
    for (int i = 1; i <= 3; ++i)
        expected << QStringLiteral("TkInfo.%1.Shirina").arg(TIshTree::Row(rows[i])->ElemId);
    QStringList changed = ChangedCells(before, ChamberCells(*this));
    std::sort(expected.begin(), expected.end());
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, expected);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Shirina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {TIshTree::Row(rows[i])->ElemId}).toDouble(), 1.25);
    // the unchecked first row, edited in group mode, keeps showing what is stored
    {
        const auto before2 = ChamberCells(*this);
        const QString shown = w->IshVST->Text(rows[0], ColumnOf(*w, "Shirina"));
        ASSERT_TRUE(TypeIntoCell(*w, rows[0], ColumnOf(*w, "Shirina"), QStringLiteral("9")));
        EXPECT_EQ(w->IshVST->Text(rows[0], ColumnOf(*w, "Shirina")), shown);
        QStringList changed2 = ChangedCells(before2, ChamberCells(*this));
        EXPECT_EQ(changed2.size(), 3);
        EXPECT_FALSE(changed2.contains(QStringLiteral("TkInfo.%1.Shirina").arg(TIshTree::Row(rows[0])->ElemId)));
    }

    // "экспорт" to data.xlsx, read back by openpyxl
    if (HasSystemPythonModule("openpyxl")) {
        QString error;
        const auto sheet = ExportedSheet(*w, &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(sheet->value({0, 0}).Value, QVariant(QStringLiteral("Наименование")));
        EXPECT_TRUE(sheet->value({0, 0}).Bold);
        EXPECT_EQ(sheet->value({1, 0}).Fill, QStringLiteral("D3E2DD"));
        bool found = false;
        for (auto it = sheet->cbegin(); it != sheet->cend(); ++it)
            found = found || it->Value == QVariant(3.75);
        EXPECT_TRUE(found) << "the edited length is a number of the sheet";
    }
    // a name without an extension: the legacy workbook "data.xls", read back by xlrd
    if (HasSystemPythonModule("xlrd")) {
        QTemporaryDir dir;
        AskExcelFileName = [&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("data")); };
        QTest::mouseClick(w->ExcelBtn, Qt::LeftButton);
        AskExcelFileName = nullptr;
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data.xls"))));
        QString error;
        const auto sheet = ReadBackWorkbook(dir.filePath(QStringLiteral("data.xls")), &error);
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(sheet->value({0, 0}).Value, QVariant(QStringLiteral("Наименование")));
        EXPECT_EQ(sheet->value({1, 0}).Fill, QStringLiteral("D3E2DD"));
        bool found = false;
        for (auto it = sheet->cbegin(); it != sheet->cend(); ++it)
            found = found || it->Value == QVariant(3.75);
        EXPECT_TRUE(found) << "the edited length is a number of the sheet";
    }
    w->close();
}

TEST_F(Scenario, TheViewerSeesTheChambersReadOnlyAndItsSaveIsRefused)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSourceDatForm *w = OpenTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Камеры"), QStringLiteral("Камеры"), QStringLiteral("Камеры"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_FALSE(rows.isEmpty());
    for (TTreeNode *n : rows)
        for (int c = 0; c < w->ColArray.size(); ++c)
            EXPECT_NE(TIshTree::Row(n)->Values[size_t(c)]->Access, 2);
    EXPECT_EQ(OpenEditor<QLineEdit>(*w, rows.first(), ColumnOf(*w, "Dlina")), nullptr);
    // a save sent anyway
    const auto before = ChamberCells(*this);
    const int id = TIshTree::Row(rows.first())->ElemId;
    EXPECT_ANY_THROW(DM->AppServer(QStringLiteral("SourceDat"), {1, id, id, 103, 2, w->ColArray[ColumnOf(*w, "Dlina")].GetFieldForQuery(), 0}));
    EXPECT_TRUE(ChangedCells(before, ChamberCells(*this)).isEmpty());
    w->close();
}

TEST_F(Scenario, TheChambersWindowSaysWhatWentWrongAndKeepsItsTotalsLast)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourceDatForm *w = OpenTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Камеры"), QStringLiteral("Камеры"), QStringLiteral("Камеры"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_GE(rows.size(), 2);

    // a header click sorts; the totals row stays last in both directions
    const int dlina = ColumnOf(*w, "Dlina");
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(w->IshVST->header()->viewport(), Qt::LeftButton, {},
                          QPoint(w->IshVST->header()->sectionViewportPosition(dlina) + 5, 5));
        EXPECT_EQ(w->IshVST->Text(w->IshVST->TopNode(w->IshVST->TopCount() - 1), 0), QStringLiteral("ИТОГО:"));
    }

    // a save the server refuses: the message, and the cell shows its old value again
    rows = ElementRows(*w);
    TTreeNode *row = rows.first();
    const int id = TIshTree::Row(row)->ElemId;
    const QString shown = w->IshVST->Text(row, dlina);
    Server().Exec(QStringLiteral("UPDATE Schem SET Tip = 4 WHERE IdObject = 1 AND Id = ?"), {id});
    messages.clear();
    ASSERT_TRUE(TypeIntoCell(*w, row, dlina, QStringLiteral("8,5")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка записи - возможно введенное значение некорректно!")});
    EXPECT_EQ(w->IshVST->Text(row, dlina), shown);
    Server().Exec(QStringLiteral("UPDATE Schem SET Tip = 3 WHERE IdObject = 1 AND Id = ?"), {id});

    // a text that is no number is refused by the cell; nothing is stored
    messages.clear();
    ASSERT_TRUE(TypeIntoCell(*w, row, dlina, QStringLiteral("-")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(w->IshVST->Text(row, dlina), shown);

    // "контур" with "зависимые" and "пустые": the contour, then its sub-contours depth first,
    // every group collapsed
    QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
    QTest::mouseClick(w->SubKontursCBox, Qt::LeftButton, {}, QPoint(6, w->SubKontursCBox->height() / 2));
    QTest::mouseClick(w->EmptyKontursCBox, Qt::LeftButton, {}, QPoint(6, w->EmptyKontursCBox->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    QStringList groups;
    for (int i = 0; i + 1 < w->IshVST->TopCount(); ++i) {
        groups << w->IshVST->Text(w->IshVST->TopNode(i), 0);
        EXPECT_FALSE(w->IshVST->IsExpanded(w->IshVST->TopNode(i)));
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Котельная №1"), QStringLiteral("Микрорайон Северный"), QStringLiteral("Микрорайон Южный")}));
    // only the elements selected on the schematic: none is
    QTest::mouseClick(w->ShowSelBtn, Qt::LeftButton);
    EXPECT_EQ(w->SBarPanel0->text(), QStringLiteral("Элементов: 0"));
    QTest::mouseClick(w->ShowSelBtn, Qt::LeftButton);
    EXPECT_GT(ElementRows(*w).size(), 0);

    // only the checked rows, with none checked: the groups and an empty totals row
    QTest::mouseClick(w->UnSelInTablSB, Qt::LeftButton);
    ShowOnlyChecked(*w->IshVST, w->ColArray);
    EXPECT_EQ(ElementRows(*w).size(), 0);
    EXPECT_EQ(w->IshVST->Text(w->IshVST->TopNode(w->IshVST->TopCount() - 1), dlina), QString());

    // "источник" without an active source: the message, the grid as it was
    ObjectsManadger->ActiveIstok.Id = -1;
    messages.clear();
    QTest::mouseClick(w->AreaIstok, Qt::LeftButton, {}, QPoint(6, w->AreaIstok->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не выбран активный источник!")});

    // printing an empty grid
    w->IshVST->ClearRows();
    messages.clear();
    QTest::mouseClick(w->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Отсутствуют данные для печати!")});
    w->close();
}

TEST_F(Scenario, PrintTheValvesTableToAPdf)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourceDatForm *w = OpenTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Задвижки"), QStringLiteral("Запорная арматура"), QStringLiteral("Камеры"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_FALSE(rows.isEmpty());
    const QString chamber = w->IshVST->Text(rows.first(), 0);
    QByteArray seen;
    const auto text = PrintedTableText(*w, &seen);
    EXPECT_EQ(seen, QByteArray("TReportPreviewForm"));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_FALSE(text->isEmpty()) << "the PDF is saved";
    EXPECT_TRUE(text->contains(QStringLiteral("Запорная арматура"))) << text->toStdString();
    EXPECT_TRUE(text->contains(chamber)) << text->toStdString();
    w->close();
}

// A group save over four checked chambers: one the server refuses (a rule of its own store) says
// "Проблемы сохранения значения!" once and keeps its own value; one made read-only is skipped
// without a call; the other two take the value.
TEST_F(Scenario, TheGroupSaveSaysWhichRowsWereRefusedAndSkipsReadOnlyRows)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSourceDatForm *w = OpenTable(*this, QStringLiteral("Теплоснабжение"), QStringLiteral("Камеры"), QStringLiteral("Камеры"), QStringLiteral("Камеры"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(w->AreaIstok, Qt::LeftButton, {}, QPoint(6, w->AreaIstok->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_GE(rows.size(), 4);
    QVector<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << TIshTree::Row(rows[i])->ElemId;
    const auto stored = [&](int i) { return Server().Scalar(QStringLiteral("SELECT Shirina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {ids[i]}); };
    // the third row refused by the server's store (a rule there), with a value of its own
    Server().Exec(QStringLiteral("UPDATE TkInfo SET Shirina = 2.75 WHERE IdObject = 1 AND Id = ?"), {ids[2]});
    Server().Exec(QStringLiteral("CREATE TRIGGER RefuseOne BEFORE UPDATE OF Shirina ON TkInfo WHEN NEW.Id = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(ids[2]));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    rows = ElementRows(*w);
    ASSERT_GE(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(TIshTree::Row(rows[i])->ElemId, ids[i]);
        w->IshVST->setCurrentIndex(w->IshVST->IndexOf(rows[i], 0));
        QTest::keyClick(w->IshVST, Qt::Key_Space);
    }
    EXPECT_EQ(w->SBarPanel2->text(), QStringLiteral("Выделено: 4"));
    const int col = ColumnOf(*w, "Shirina");
    // the fourth row read-only for this user (as in a view-only contour)
    TIshTree::Row(rows[3])->Values[size_t(col)]->Access = 1;
    const QString shown2 = w->IshVST->Text(rows[2], col);
    const QVariant stored3 = stored(3);
    QTest::mouseClick(w->SetSelectValuesBtn, Qt::LeftButton);
    ASSERT_TRUE(w->SetSelectValuesBtn->isChecked());
    answer = true;
    messages.clear();
    questions.clear();
    ASSERT_TRUE(TypeIntoCell(*w, rows[0], col, QStringLiteral("1,35")));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Проблемы сохранения значения!")});
    EXPECT_EQ(stored(0).toDouble(), 1.35);
    EXPECT_EQ(stored(1).toDouble(), 1.35);
    EXPECT_EQ(stored(2).toDouble(), 2.75);
    EXPECT_EQ(stored(3), stored3);
    // the refused row shows its own stored value, the saved ones the new one
    EXPECT_EQ(w->IshVST->Text(rows[2], col), shown2);
    EXPECT_EQ(w->IshVST->Text(rows[1], col), w->IshVST->Text(rows[0], col));
    // the read-only row was never sent; the refused one was
    QStringList calls;
    Server().Run([&](ServerEngine &e) { calls = e.InputCalls(); });
    const auto saved = [&](int i) {
        const QString start = QStringLiteral("SourceDat|1|%1|").arg(ids[i]);
        return std::count_if(calls.begin(), calls.end(), [&](const QString &c) { return c.startsWith(start) && c.section(QLatin1Char('|'), 5, 5) == QLatin1String("2"); });
    };
    EXPECT_EQ(saved(3), 0);
    EXPECT_EQ(saved(2), 1);
    Server().Exec(QStringLiteral("DROP TRIGGER RefuseOne"));
    w->close();
}
