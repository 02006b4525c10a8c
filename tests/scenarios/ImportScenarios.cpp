// The element imports as a user meets them: the demo network is written from "Данные" ->
// "Экспорт" as a shapefile set and a MIF/MID pair, then "Данные" -> "Импорт" -> "Shape" and
// "MapInfo" (shown by the service switch) read them back into an empty contour; the name
// template is written in the text editor opened by a double click.
#include "ScenarioKit.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "exchange/forms/ExportMapInfoForm.h"
#include "exchange/forms/ExportShapeForm.h"
#include "exchange/forms/ImportMapInfoForm.h"
#include "exchange/forms/ImportShapeForm.h"
#include "exchange/forms/ImportTextEditForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/TreeGrid.h"
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using Scenario = TScenario;

// Writes the set of one type from an export window opened from the ribbon.
void ExportOne(TScenario &s, const QString &Button, const QString &Caption, const QString &Type, const QString &Folder)
{
    TExportTypesForm::ChooseFolder = [&](QWidget *) { return Folder; };
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Данные"), Button, QStringLiteral("Экспорт")));
    auto *f = qobject_cast<TExportTypesForm *>(s.WindowCaptioned(Caption));
    ASSERT_NE(f, nullptr);
    QTest::mouseClick(f->FolderSB, Qt::LeftButton);
    TExportTypesForm::ChooseFolder = nullptr;
    QTest::mouseClick(f->UnCheckAllSB, Qt::LeftButton);
    for (int i = 0; i < f->LayersCLB->count(); ++i)
        if (f->LayersCLB->item(i)->text() == Type) {
            f->LayersCLB->setFocus();
            f->LayersCLB->setCurrentRow(i);
            QTest::keyClick(f->LayersCLB, Qt::Key_Space);
        }
    QTest::mouseClick(f->ExportBtn, Qt::LeftButton);
    f->close();
}

// Opens the import window, chooses the type and the file, writes the name template in the
// editor and imports; the result lines.
QStringList ImportOne(TScenario &s, const QString &Button, const QString &Caption, const QString &Type, const QString &File,
                      const QString &NameTemplate, QString *State)
{
    TImportForm::ChooseFile = [&](QWidget *, bool, const QString &) { return File; };
    [&] { ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Данные"), Button, QStringLiteral("Импорт"))); }();
    auto *f = qobject_cast<TImportForm *>(s.WindowCaptioned(Caption));
    if (!f) {
        ADD_FAILURE() << "no window " << Caption.toStdString();
        return {};
    }
    // the type by the keyboard: the combo box focused and its first letters typed
    f->ObjTypeCB->setFocus();
    const int row = f->ObjTypeCB->findText(Type);
    EXPECT_GE(row, 0) << Type.toStdString();
    while (f->ObjTypeCB->currentIndex() < row)
        QTest::keyClick(f->ObjTypeCB, Qt::Key_Down);
    while (f->ObjTypeCB->currentIndex() > row)
        QTest::keyClick(f->ObjTypeCB, Qt::Key_Up);
    QTest::mouseClick(f->OpenBtn, Qt::LeftButton);
    TImportForm::ChooseFile = nullptr;
    *State = f->StateLabel->text();
    // "Наименование" through the editor: its column inserted by a double click, quotes typed
    int field = -1;
    for (int i = 0; i < int(f->Fields.size()); ++i)
        if (f->Fields[size_t(i)].MetaField->FieldCap == QLatin1String("Cod") && f->Fields[size_t(i)].MetaField->TableName().startsWith(QLatin1String("Schem")))
            field = i;
    EXPECT_GE(field, 0);
    if (field >= 0) {
        TTreeNode *node = f->ParamsVST->Nodes()[field];
        ModalDriver drive([&](QWidget *w) {
            auto *e = qobject_cast<TImportTextEditForm *>(w);
            ASSERT_NE(e, nullptr);
            TypeText(e->Memo, NameTemplate);
            QTest::mouseClick(e->OkBtn, Qt::LeftButton);
        });
        QTest::mouseDClick(f->ParamsVST->viewport(), Qt::LeftButton, {}, f->ParamsVST->CellRect(node, 1).center());
        EXPECT_EQ(f->Fields[size_t(field)].Value, NameTemplate);
    }
    QTest::mouseClick(f->ImportBtn, Qt::LeftButton);
    QStringList lines;
    for (int i = 0; i < f->ResultsLB->count(); ++i)
        lines << f->ResultsLB->item(i)->text();
    f->close();
    return lines;
}

} // namespace

TEST_F(Scenario, ImportTheExportedNetworkBackIntoAnEmptyContour)
{
    ExtraIni = "[Service]\nShowHiddenActions=1\n";
    Server().Exec(QStringLiteral("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES (9, 1, 1, 'Импорт', 1)"));
    Server().Exec(QStringLiteral("UPDATE Users SET LastKontur = 9 WHERE Id = 1"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ObjectsManadger->ActiveKontur.Id, 9);
    QTemporaryDir out;
    ExportOne(*this, QStringLiteral("Shape"), QStringLiteral("Экспорт в Shape"), QStringLiteral("Камера"), out.path());
    ExportOne(*this, QStringLiteral("MapInfo"), QStringLiteral("Экспорт в MapInfo"), QStringLiteral("Камера"), out.path());
    const int chambers = Server().Scalar(QStringLiteral("SELECT count(*) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    ASSERT_GT(chambers, 0);
    messages.clear();

    QString state;
    const QStringList fromShape = ImportOne(*this, QStringLiteral("Shape"), QStringLiteral("Импорт из Shape"), QStringLiteral("Камера"),
                                            out.filePath(QStringLiteral("Камера.shp")), QStringLiteral("'Ш-[#ID]'"), &state);
    EXPECT_EQ(state, QStringLiteral("Файл загружен"));
    ASSERT_EQ(fromShape.size(), chambers);
    EXPECT_EQ(fromShape.first(), QStringLiteral("[успешно] 0"));
    EXPECT_EQ(fromShape.filter(QStringLiteral("[успешно]")).size(), chambers) << fromShape.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT count(*) FROM Schem WHERE IdObject = 1 AND Tip = 3 AND IdKontur = 9 AND Cod LIKE 'Ш-%'")).toInt(), chambers);
    // each imported chamber is centred where its original is (the symbol sizes may differ)
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT count(*) FROM Schem n JOIN Schem o ON o.IdObject = 1 AND o.IdKontur <> 9 AND o.Tip = 3 "
                                             "AND n.Cod = 'Ш-' || o.Id AND abs(n.XMin + n.XMax - o.XMin - o.XMax) <= 2 AND abs(n.YMin + n.YMax - o.YMin - o.YMax) <= 2 "
                                             "WHERE n.IdObject = 1 AND n.IdKontur = 9"))
                  .toInt(),
              chambers);

    const QStringList fromMif = ImportOne(*this, QStringLiteral("MapInfo"), QStringLiteral("Импорт из MapInfo"), QStringLiteral("Камера"),
                                          out.filePath(QStringLiteral("Камера.mif")), QStringLiteral("'М-[#id]'"), &state);
    EXPECT_EQ(state, QStringLiteral("Файл загружен"));
    EXPECT_EQ(fromMif.filter(QStringLiteral("[успешно]")).size(), chambers) << fromMif.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT count(*) FROM Schem WHERE IdObject = 1 AND Tip = 3 AND IdKontur = 9 AND Cod LIKE 'М-%'")).toInt(), chambers);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}
