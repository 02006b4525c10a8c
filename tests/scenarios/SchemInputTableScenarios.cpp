// The internal-scheme input tables as a user meets them: "Теплоснабжение" -> "Исходные" ->
// "Камеры" -> "Схемы" -> "Запорная арматура" lists the valves of the chambers' schemes, each
// named by its chamber and its caption; a diameter typed in is stored in the valve's state row
// and the printout is titled with the table's own name. "Источники" -> "Схемы" ->
// "Трубопроводы" lists the pipes of the sources' schemes: another material is stored with the
// diameter reset, and the diameter cell shows it empty. The consumer tables export the ids only
// when the user asks for them.
#include "InputTableDriver.h"
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "TypeText.h"
#include "WorkbookReadBack.h"
#include "app/MainCForm.h"
#include "calc/SourceGOSTEdges.h"
#include "calc/VLTablesGrid.h"
#include "model/ObjectsManadger.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <optional>

namespace {

using Scenario = TScenario;

// Walks a drop-down menu and its submenus as a user does: each item of the path hovered (a
// submenu opens) and the last one clicked.
struct TMenuPathDriver
{
    explicit TMenuPathDriver(QStringList Path) : fPath(std::move(Path))
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || menu == fLast || fStep >= fPath.size())
                return;
            QAction *item = nullptr;
            for (QAction *a : menu->actions())
                if (!a->isSeparator() && a->isVisible() && a->isEnabled() && a->text().remove(QLatin1Char('&')) == fPath[fStep])
                    item = a;
            if (!item) {
                menu->close();
                poll.stop();
                return;
            }
            fLast = menu;
            ++fStep;
            menu->setActiveAction(item);
            if (!item->menu()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
                poll.stop();
            }
        });
        poll.start();
    }
    bool Done() const { return fStep == fPath.size(); }
    QTimer poll;

private:
    QStringList fPath;
    qsizetype fStep = 0;
    QMenu *fLast = nullptr;
};

// The internal-scheme table a ribbon drop-down of "Исходные" opens through its "Схемы" submenu.
template <class Form>
Form *OpenSchemTable(TScenario &s, const QString &Button, const QString &Item, const QString &Name)
{
    TMenuPathDriver menu({QStringLiteral("Схемы"), Item});
    if (!s.ClickRibbon(QStringLiteral("Теплоснабжение"), Button, QStringLiteral("Исходные")))
        return nullptr;
    if (!QTest::qWaitFor([&] { return menu.Done(); }, 5000))
        return nullptr;
    TScenario::Idle(20);
    return s.form->findChild<Form *>(Name);
}

TTreeNode *ElementRow(TSourceDatForm &w, int id)
{
    for (TTreeNode *n : ElementRows(w))
        if (TIshTree::Row(n)->ElemId == id)
            return n;
    return nullptr;
}

} // namespace

TEST_F(Scenario, AValveOfAChambersSchemeTypedInIsStoredInItsStateRow)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *w = OpenSchemTable<TSourceGOSTElemsForm>(*this, QStringLiteral("Камеры"), QStringLiteral("Запорная арматура"),
                                                   QStringLiteral("SourceGOSTElemsForm_503"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->ParentType(), obTKam);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Арматура"));
    TTreeNode *row = ElementRow(*w, 9321);
    if (!row) {
        // the chamber's contour
        QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
        QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
        Idle(10);
        row = ElementRow(*w, 9321);
    }
    ASSERT_NE(row, nullptr);
    const int chamber = Server().Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
    const QString cod = Server().Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {chamber}).toString();
    // the row stands for its chamber, named by the chamber and the valve's caption
    EXPECT_EQ(TIshTree::Row(row)->ParId, chamber);
    EXPECT_EQ(TIshTree::Row(row)->Tip, 0);
    EXPECT_EQ(w->IshVST->Text(row, 0), cod + QStringLiteral(" [Задвижка З-3]"));
    // the read named the chamber's kind last
    const QStringList read = LastInputCall(*this, "SourceDat", 1);
    ASSERT_EQ(read.size(), 8);
    EXPECT_EQ(read[4], QStringLiteral("503"));
    EXPECT_EQ(read[7], QStringLiteral("3"));

    const int diam = ColumnOf(*w, "Diam");
    ASSERT_GE(diam, 0);
    ASSERT_TRUE(TypeIntoCell(*w, row, diam, QLocale().toString(150)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Diam FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9321")).toDouble(), 150);
    // the write named the chamber and the valve
    const QStringList save = LastInputCall(*this, "SourceDat", 2);
    ASSERT_GE(save.size(), 4);
    EXPECT_EQ(save[2], QString::number(chamber));
    EXPECT_EQ(save[3], QStringLiteral("9321"));

    // the printout is titled with the table's own name
    if (const auto text = PrintedTableText(*w)) {
        EXPECT_TRUE(text->contains(QStringLiteral("Арматура"))) << text->toStdString();
        EXPECT_FALSE(text->contains(QStringLiteral("Запорная арматура"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Задвижка З-3"))) << text->toStdString();
    }
    // the export never adds the ids, whatever the user's option says
    if (HasSystemPythonModule("openpyxl")) {
        ParamSet.ExpOpt.IsId = true;
        QString error;
        const auto sheet = ExportedSheet(*w, &error);
        ParamSet.ExpOpt.IsId = false;
        ASSERT_TRUE(sheet) << error.toStdString();
        EXPECT_EQ(sheet->value({0, 0}).Value, QVariant(QStringLiteral("Наименование")));
        bool id = false, value = false;
        for (auto it = sheet->cbegin(); it != sheet->cend(); ++it) {
            id = id || it->Value == QVariant(QStringLiteral("Идентификатор"));
            value = value || it->Value == QVariant(150.0);
        }
        EXPECT_FALSE(id);
        EXPECT_TRUE(value) << "the typed diameter is a number of the sheet";
    }
}

TEST_F(Scenario, APipeOfASourcesSchemeTakesAnotherMaterialWithItsDiameterReset)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *w = OpenSchemTable<TSourceGOSTEdgesForm>(*this, QStringLiteral("Источники"), QStringLiteral("Трубопроводы"),
                                                   QStringLiteral("ISourceGOSTEdgesForm_505"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->ParentType(), obKotel);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Трубопроводы"));
    TTreeNode *row = ElementRow(*w, 9);
    ASSERT_NE(row, nullptr) << w->SBarPanel0->text().toStdString();
    const int source = Server().Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема котельной №1'")).toInt();
    const QString cod = Server().Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toString();
    EXPECT_EQ(w->IshVST->Text(row, 0), QLatin1Char('[') + cod + QStringLiteral("]Котел №1"));
    EXPECT_EQ(w->IshVST->Text(row, ColumnOf(*w, "KuselCap")), QStringLiteral("Теплообменник"));
    EXPECT_EQ(w->IshVST->Text(row, ColumnOf(*w, "IdDiamTab")), QStringLiteral("Сталь"));
    EXPECT_FALSE(w->IshVST->Text(row, ColumnOf(*w, "IdDiam")).isEmpty());
    // the valves of the sources' schemes are their own window
    EXPECT_EQ(LastInputCall(*this, "SourceDat", 1).value(7), QStringLiteral("71"));

    QComboBox *materials = OpenEditor<QComboBox>(*w, row, ColumnOf(*w, "IdDiamTab"));
    ASSERT_NE(materials, nullptr);
    TypeText(materials, QStringLiteral("Пол"));
    QTest::keyClick(materials, Qt::Key_Return);
    Idle(10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const int poly = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Materials WHERE Cap LIKE 'Пол%'")).toInt();
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdDiamTab || '/' || IdDiam FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9")).toString(),
              QStringLiteral("%1/0").arg(poly));
    row = ElementRow(*w, 9);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(w->IshVST->Text(row, ColumnOf(*w, "IdDiam")), QString());
    EXPECT_TRUE(w->IshVST->Text(row, ColumnOf(*w, "IdDiamTab")).startsWith(QStringLiteral("Пол")));
    if (const auto text = PrintedTableText(*w)) {
        EXPECT_TRUE(text->contains(QStringLiteral("Трубопроводы"))) << text->toStdString();
        EXPECT_FALSE(text->contains(QStringLiteral("Запорная арматура"))) << text->toStdString();
    }
}

// The consumer tables export the rows' ids only when the user's option asks for it, and print
// under the table's name.
TEST_F(Scenario, TheConsumerTableExportsTheIdsOnlyWhenAskedAndPrintsUnderItsName)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMenuDriver menu(QStringLiteral("Зависимая система отопления"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Потребители")));
    menu.Wait();
    Idle(20);
    auto *w = form->findChild<TSourceDatForm *>(QStringLiteral("SourcePotrNewForm_1"));
    ASSERT_NE(w, nullptr) << menu.Items.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(ElementRows(*w).isEmpty());
    const QString first = QString::number(TIshTree::Row(ElementRows(*w).first())->ParId);
    if (HasSystemPythonModule("openpyxl")) {
        for (const bool withId : {true, false}) {
            SCOPED_TRACE(withId);
            ParamSet.ExpOpt.IsId = withId;
            QString error;
            const auto sheet = ExportedSheet(*w, &error);
            ASSERT_TRUE(sheet) << error.toStdString();
            // the id column follows the shown columns
            int idColumn = -1;
            for (auto it = sheet->cbegin(); it != sheet->cend(); ++it)
                if (it.key().first == 0 && it->Value == QVariant(QStringLiteral("Идентификатор")))
                    idColumn = it.key().second;
            EXPECT_EQ(idColumn >= 0, withId);
            if (idColumn >= 0) {
                bool found = false;
                for (auto it = sheet->cbegin(); it != sheet->cend(); ++it)
                    found = found || (it.key().second == idColumn && it->Value.toString() == first);
                EXPECT_TRUE(found) << "the first consumer's id is in the id column";
            }
        }
        ParamSet.ExpOpt.IsId = false;
    }
    if (const auto text = PrintedTableText(*w))
        EXPECT_TRUE(text->contains(QStringLiteral("Зависимая система отопления"))) << text->toStdString();
}
