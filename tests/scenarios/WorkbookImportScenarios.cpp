// The workbook imports as a user meets them: with the service switch, "Данные" -> "Excel" opens
// "Импорт данных"; a workbook is opened, the consumers chosen, two columns mapped through the
// drop-down by keys and the rows imported, each with its result line and the values stored.
// "Данные" -> "Параметры систем теплопотребления" writes the heating systems of the rows matched by
// subscriber number, or by the identifier column of a workbook made by another program, and counts
// the rows it could not write.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "WorkbookFixture.h"
#include "WorkbookReadBack.h"
#include "exchange/forms/ExcelImportForm.h"
#include "exchange/forms/SysParamsImpForm.h"
#include "platform/TreeGrid.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using Scenario = TScenario;

// Goes through the rows from the first and returns the first one whose column 0 text equals the
// caption exactly. Null means that no row has it, so the scenario asserts the result before asking
// for a cell's rectangle.
TTreeNode *RowCaptioned(TTreeGrid *g, const QString &cap)
{
    for (TTreeNode *n : g->Nodes())
        if (g->Text(n, 0) == cap)
            return n;
    return nullptr;
}

} // namespace

TEST_F(Scenario, AWorkbookUpdatesTheConsumersOfTheDemoNetwork)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("потребители.xlsx"));
    // One row for each outcome: a number that exists, a value that is not a number ("пять"), a
    // number no consumer has, and an empty key. "152,4" has a decimal comma and must be read as
    // 152.4.
    ASSERT_TRUE(WriteXlsxRows(book, {{"Наименование", "Абонентский номер", "Этажность", "Геодезия, м"},
                                     {"Жилой дом", "1001", "5", "152,4"},
                                     {"Школа", "1002", "пять", "1"},
                                     {"Детский сад", "9999", "3", "0"},
                                     {"Склад", "", "4", "4"}}));
    // Answers in place of a file dialog. The hook is static and outlives the window, so it is set
    // to null again once the ribbon click has returned.
    TExcelImportForm::ChooseFile = [book](QWidget *) { return book; };
    QString state, stateAfter, mapped;
    QStringList keyColumns, keyFields, lines;
    // The callback works the modal window while ClickRibbon below is still running, and leaves
    // what it saw in the locals captured by reference. An ASSERT inside it returns from the lambda
    // alone, so the checks after the click still run.
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TExcelImportForm *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->OpenBtn, Qt::LeftButton);
        state = f->StateLab->text();
        for (int i = 0; i < f->SetCapCB->count(); ++i)
            keyColumns << f->SetCapCB->itemText(i);
        // The key column by the arrow key, the element type by a click.
        f->SetCapCB->setFocus();
        // One step down goes from "Наименование" to "Абонентский номер", the second column of the
        // book. The result lines, which carry numbers and not names, show that the key was taken
        // from there.
        QTest::keyClick(f->SetCapCB, Qt::Key_Down);
        QTreeWidgetItem *potr = f->ObjectTV->topLevelItem(0);
        ASSERT_NE(potr, nullptr);
        QTest::mouseClick(f->ObjectTV->viewport(), Qt::LeftButton, {}, f->ObjectTV->visualItemRect(potr).center());
        for (int i = 0; i < f->VLIdentCB->count(); ++i)
            keyFields << f->VLIdentCB->itemText(i);
        // Each column's parameter through the drop-down: typed, then Enter.
        for (const auto &[column, typed] : {std::pair{"Этажность", "Этаж"}, std::pair{"Геодезия, м", "Гео"}}) {
            TTreeNode *row = RowCaptioned(f->ParamsVST, QString::fromUtf8(column));
            ASSERT_NE(row, nullptr) << column;
            QTest::mouseClick(f->ParamsVST->viewport(), Qt::LeftButton, {}, f->ParamsVST->CellRect(row, 1).center());
            ASSERT_NE(f->Editor(), nullptr) << column;
            TypeText(f->Editor(), QString::fromUtf8(typed));
            QTest::keyClick(f->Editor(), Qt::Key_Return);
            EXPECT_EQ(f->Editor(), nullptr);
        }
        // Column 1 shows the parameter's full name though only "Этаж" was typed, and a dash for a
        // column left unmapped.
        mapped = f->ParamsVST->Text(RowCaptioned(f->ParamsVST, QStringLiteral("Этажность")), 1) + QLatin1Char('|')
            + f->ParamsVST->Text(RowCaptioned(f->ParamsVST, QStringLiteral("Наименование")), 1);
        QTest::mouseClick(f->ImportBtn, Qt::LeftButton);
        lines = f->ResultMemo->toPlainText().split(QLatin1Char('\n'));
        stateAfter = f->StateLab->text();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Excel")));
    TExcelImportForm::ChooseFile = nullptr;
    EXPECT_EQ(drive.seen, QByteArray("TExcelImportForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(state, QStringLiteral("Файл загружен"));
    EXPECT_EQ(keyColumns, (QStringList{"Наименование", "Абонентский номер", "Этажность", "Геодезия, м"}));
    EXPECT_EQ(keyFields, (QStringList{"Абонентский номер", "Идентификатор"}));
    EXPECT_EQ(mapped, QStringLiteral("Этажность|  -  "));
    // Two mapped columns give a line each: two successes for 1001 and two misses for 9999. 1002
    // has a single line because its row stops at "пять", before the second column. The row with an
    // empty key leaves no line.
    EXPECT_EQ(lines, (QStringList{"[успешно] 1001", "[успешно] 1001", "[не удачно] 1002", "[не найден] 9999", "[не найден] 9999"}));
    EXPECT_EQ(stateAfter, QStringLiteral("Данные обновлены!"));
    // One text per consumer, as number:Etazh:Geo, with "-" for a null, which would otherwise make
    // the whole text null. 1002 stays at 150.0 although the "1" in its row is a valid number: the
    // failed value before it keeps the rest of the row from being written.
    const QString stored = QStringLiteral("SELECT group_concat(t, ',') FROM (SELECT v.AbonNumber || ':' || ifnull(v.Etazh, '-') || ':' || ifnull(s.Geo, '-') AS t "
                                          "FROM VvodInfo v JOIN Schem s ON s.IdObject = v.IdObject AND s.Id = v.Id WHERE v.IdObject = 1 AND s.IdNetwork = 1 ORDER BY v.AbonNumber)");
    // The import's rows are the cards' rows: the heating consumers' other two keep the storeys
    // their cards hold.
    EXPECT_EQ(Server().Scalar(stored).toString(), QStringLiteral("1001:5:152.4,1002:3:150.0,1003:2:150.0"));
}

TEST_F(Scenario, SystemParametersComeFromAWorkbookBySubscriberNumber)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("системы.xlsx"));
    QStringList header{"Наименование", "Абонентский номер"};
    // Columns 3 to 13 are the eleven parameters and the identifier is column 14. These headings do
    // not name the parameters, so each is found by its place: the first in column 3, the third in
    // column 5.
    for (int c = 3; c <= 13; ++c)
        header << QStringLiteral("П%1").arg(c);
    header << QStringLiteral("Идентификатор");
    // Only the first row can be written: "много" is not a number and 9999 belongs to no consumer.
    // The last row has a valid number but no name, and is not even counted among the rows read.
    ASSERT_TRUE(WriteXlsxRows(book, {header,
                                     {"Жилой дом", "1001", "0,35", "0.3", "20"},
                                     {"Школа", "1002", "много", "1", "18"},
                                     {"Детский сад", "9999", "1", "1", "18"},
                                     {"", "1003", "1", "1", "1"}}));
    TSysParamsImpForm::ChooseFile = [book](QWidget *) { return book; };
    QString rows, updated, failed, memo;
    // checkedId gives -1 for a group with nothing checked, so neither a missing choice nor a
    // callback that never ran can pass for a criterion.
    int criterion = -1;
    QStringList params;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TSysParamsImpForm *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->OpenExcelSB, Qt::LeftButton);
        f->SystemsCB->setFocus();
        QTest::keyClick(f->SystemsCB, Qt::Key_Down);
        for (int i = 0; i < f->ParamsCLB->count(); ++i)
            params << f->ParamsCLB->item(i)->text();
        // "Импорт" with nothing checked only says so.
        QTest::mouseClick(f->ImportSB, Qt::LeftButton);
        // The first and third parameters checked by Space.
        f->ParamsCLB->setFocus();
        for (int i : {0, 2}) {
            f->ParamsCLB->setCurrentRow(i);
            QTest::keyClick(f->ParamsCLB, Qt::Key_Space);
        }
        QAbstractButton *abon = f->KriteriiRG->button(0);
        // The click goes 6 pixels in from the left, onto the round mark. A radio button reacts
        // only over its mark and text, so the middle of a wide one could miss.
        QTest::mouseClick(abon, Qt::LeftButton, {}, QPoint(6, abon->height() / 2));
        criterion = f->KriteriiRG->checkedId();
        QTest::mouseClick(f->ImportSB, Qt::LeftButton);
        rows = f->NumRowsLab->text();
        updated = f->UpdateLab->text();
        failed = f->DontUpdateLab->text();
        memo = f->NotUpdRowsMemo->toPlainText();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Параметры систем теплопотребления")));
    TSysParamsImpForm::ChooseFile = nullptr;
    EXPECT_EQ(drive.seen, QByteArray("TSysParamsImpForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(params.size(), 11);
    EXPECT_EQ(params.value(0), QStringLiteral("Расчетная тепловая нагрузка, МКал/ч"));
    // The first message recorded is the refusal to import with nothing checked, so the start and
    // the opening of the book must have raised none before it.
    EXPECT_EQ(messages.value(0), QStringLiteral("Не отмечен ни один параметр системы!"));
    EXPECT_EQ(criterion, 0);
    // Of three rows read, one is written and two are refused. The memo names the refused ones by
    // their row in the sheet, the header being row 1, so "Школа" is 3 and "Детский сад" is 4.
    EXPECT_EQ(rows, QStringLiteral("3"));
    EXPECT_EQ(updated, QStringLiteral("1"));
    EXPECT_EQ(failed, QStringLiteral("2"));
    EXPECT_EQ(memo, QStringLiteral("3,\n4,"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(z.Nagr || '/' || z.Temper) FROM ZavisimSource z JOIN VvodInfo v ON v.IdObject = z.IdObject "
                                             "AND v.Id = z.Id WHERE v.AbonNumber = '1001'"))
                  .toString(),
              QStringLiteral("0.35/20.0"));
    // The other two consumers keep the loads of the demo's calculation input.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ZavisimSource WHERE Nagr IS NOT NULL")).toInt(), 3);
}

TEST_F(Scenario, SystemParametersComeFromAnotherProgramsWorkbookByIdentifier)
{
    if (!HasSystemPythonModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The identifiers are looked up in the database rather than written here as constants, and
    // then go into the workbook, so they match whatever the demo data holds.
    const QString byAbon = QStringLiteral("SELECT z.Id FROM ZavisimSource z JOIN VvodInfo v ON v.IdObject = z.IdObject AND v.Id = z.Id "
                                          "WHERE v.AbonNumber = ?");
    const int house = Server().Scalar(byAbon, {QStringLiteral("1001")}).toInt();
    const int school = Server().Scalar(byAbon, {QStringLiteral("1002")}).toInt();
    ASSERT_GT(house, 0);
    ASSERT_GT(school, 0);
    // openpyxl writes the book: Cyrillic headers and sheet name, numbers as numbers, no
    // subscriber-number column (the parameters stand one column to the left).
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("системы отопления.xlsx"));
    // With -c, sys.argv[0] is "-c" itself, so the path is argv[1] and the identifiers are argv[2]
    // and argv[3]. int() makes them number cells. The last row has the word "нет" for an
    // identifier and is the one that cannot be matched.
    const auto made = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Отопление"
ws.append(["Наименование", "Расчетная нагрузка", "Договорная нагрузка", "Температура", "Сопротивление", "Идентификатор"])
ws.append(["Жилой дом", 0.42, 0.4, 21, 1.5, int(sys.argv[2])])
ws.append(["Школа", 0.25, 0.2, 18, 1, int(sys.argv[3])])
ws.append(["Склад", 1, 1, 16, 1, "нет"])
wb.save(sys.argv[1])
)PY"),
                                           book, QString::number(house), QString::number(school)});
    // The result is empty when the interpreter could not be started, so it is tested before the
    // exit code.
    ASSERT_TRUE(made && made->ExitCode == 0) << (made ? made->Err.toStdString() : std::string("python3 not started"));
    TSysParamsImpForm::ChooseFile = [book](QWidget *) { return book; };
    QString rows, updated, failed, memo;
    int criterion = -1;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TSysParamsImpForm *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->OpenExcelSB, Qt::LeftButton);
        f->SystemsCB->setFocus();
        QTest::keyClick(f->SystemsCB, Qt::Key_Down);
        // The load and the temperature checked by Space; the criterion stays "Идентификатор".
        f->ParamsCLB->setFocus();
        // Without a subscriber-number column the first parameter is in column 2 and the third in
        // column 4: for "Жилой дом" 0.42 and 21.
        for (int i : {0, 2}) {
            f->ParamsCLB->setCurrentRow(i);
            QTest::keyClick(f->ParamsCLB, Qt::Key_Space);
        }
        // Read without a click on the group, so this is the choice the window came to by itself.
        criterion = f->KriteriiRG->checkedId();
        QTest::mouseClick(f->ImportSB, Qt::LeftButton);
        rows = f->NumRowsLab->text();
        updated = f->UpdateLab->text();
        failed = f->DontUpdateLab->text();
        memo = f->NotUpdRowsMemo->toPlainText();
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Параметры систем теплопотребления")));
    TSysParamsImpForm::ChooseFile = nullptr;
    EXPECT_EQ(drive.seen, QByteArray("TSysParamsImpForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(criterion, 1);
    // One row with an unusable identifier counts as a failed row, not as a table without
    // identifiers.
    EXPECT_FALSE(messages.contains(QStringLiteral("В таблице отсутствуют данные по идентификаторам!"))) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows, QStringLiteral("3"));
    EXPECT_EQ(updated, QStringLiteral("2"));
    EXPECT_EQ(failed, QStringLiteral("1"));
    EXPECT_EQ(memo, QStringLiteral("4,"));
    const QString stored = QStringLiteral("SELECT Nagr || '/' || Temper FROM ZavisimSource WHERE Id = ?");
    EXPECT_EQ(Server().Scalar(stored, {house}).toString(), QStringLiteral("0.42/21.0"));
    EXPECT_EQ(Server().Scalar(stored, {school}).toString(), QStringLiteral("0.25/18.0"));
}

TEST_F(Scenario, ADamagedWorkbookSendsNothing)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("испорчен.xlsx"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with the signature of a zip archive, which an xlsx is, and goes on as
        // plain text. A look at the first bytes alone would let it through.
        f.write("PK\x03\x04 это не книга");
    }
    const auto queries = [&] {
        int n = 0;
        Server().Run([&](ServerEngine &e) { n = e.CallCount(QStringLiteral("ClientQuery")); });
        return n;
    };
    // Counted after the start, so that only queries made by opening the book and clicking the
    // import can change the number.
    const int before = queries();
    TExcelImportForm::ChooseFile = [book](QWidget *) { return book; };
    QString state;
    // These start with values the checks refuse, so a callback that never ran, or gave up early,
    // cannot pass.
    bool importEnabled = true;
    int gridRows = -1;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TExcelImportForm *>(w);
        ASSERT_NE(f, nullptr);
        QTest::mouseClick(f->OpenBtn, Qt::LeftButton);
        state = f->StateLab->text();
        importEnabled = f->ImportBtn->isEnabled();
        gridRows = int(f->ParamsVST->Nodes().size());
        QTest::mouseClick(f->ImportBtn, Qt::LeftButton);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Данные"), QStringLiteral("Excel")));
    TExcelImportForm::ChooseFile = nullptr;
    EXPECT_EQ(state, QStringLiteral("Ошибка загрузки файла!"));
    EXPECT_FALSE(importEnabled);
    EXPECT_EQ(gridRows, 0);
    EXPECT_EQ(queries(), before);
}
