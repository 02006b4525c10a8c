// The address register as a user meets it: "Справочники" -> "Адреса" opens it on the demo town;
// a street chosen by keys lists its houses, a house is added through its dialog, a house a
// building stands at cannot be deleted, and "Импорт из ФИАС" brings houses from a table. A user who only reads sees no editing control.
#include "ScenarioKit.h"
#include "TypeText.h"
#include "addresses/AddressesFrameUnit.h"
#include "addresses/EditHouse.h"
#include "addresses/FIAS_Import.h"
#include "addresses/spr_Addresses.h"
#include "platform/TreeGrid.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <shapefil.h>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

QStringList Items(const QComboBox *b)
{
    QStringList out;
    for (int i = 0; i < b->count(); ++i)
        out << b->itemText(i);
    return out;
}

QStringList HouseNumbers(TTreeGrid *g)
{
    QStringList out;
    for (TTreeNode *n : g->Nodes())
        out << g->Text(n, 0);
    return out;
}

} // namespace

TEST_F(Scenario, TheAddressRegisterKeepsTheHousesOfTheDemoTown)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    answer = true;
    QStringList seenRegion, seenStreets, housesOfNorth, housesAfterAdd, housesAfterDelete;
    QString focusedAfterAdd, areaColour;
    bool editorsShown = false, regionShown = true;
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("HOUSE33.dbf"));
    {
        DBFHandle h = DBFCreateEx(QFile::encodeName(table).constData(), "LDID/38");
        for (const char *field : {"AOGUID", "HOUSEGUID", "HOUSENUM", "BUILDNUM", "STRUCNUM", "POSTALCODE"})
            DBFAddField(h, field, FTString, 40, 0);
        for (int r = 0; r < 2; ++r) {
            const QByteArray id = "fias-house-" + QByteArray::number(r), number = QByteArray::number(40 + r);
            const char *values[] = {"fias-street", id.constData(), number.constData(), "", "", "170003"};
            for (int i = 0; i < 6; ++i)
                DBFWriteStringAttribute(h, r, i, values[i]);
        }
        DBFClose(h);
    }
    TFIAS_ImportForm::ChooseTable = [table](QWidget *) { return table; };
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TNewAddressesForm *>(w);
        ASSERT_NE(f, nullptr);
        TAddressesFrame *frame = f->AddressesFrame;
        seenRegion = {frame->RegionCB->currentText(), frame->CityCB->currentText()};
        areaColour = frame->AreaCB->palette().color(QPalette::Base).name();
        editorsShown = frame->BtnsPanel->isVisible() && f->HouseBtnsPanel->isVisible() && f->FIASImportBtn->isVisible();
        seenStreets = Items(f->StreetsCB);
        // The first street by the arrow key.
        f->StreetsCB->setFocus();
        QTest::keyClick(f->StreetsCB, Qt::Key_Down);
        housesOfNorth = HouseNumbers(f->HousesVST);
        // A new house through its dialog, saved by Ctrl+Enter.
        ModalDriver house([&](QWidget *d) {
            auto *h = qobject_cast<TAddHouseForm *>(d);
            ASSERT_NE(h, nullptr);
            TypeText(h->NumberEdit, QStringLiteral("5а"));
            TypeText(h->IndexEdit, QStringLiteral("170001"));
            QTest::keyClick(h, Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::mouseClick(f->AddBtn, Qt::LeftButton);
        housesAfterAdd = HouseNumbers(f->HousesVST);
        if (TTreeNode *n = f->HousesVST->FocusedNode())
            focusedAfterAdd = f->HousesVST->Text(n, 0);
        // House 1 carries a demo building: its deletion is refused.
        TTreeNode *first = f->HousesVST->Nodes().value(0);
        ASSERT_NE(first, nullptr);
        QTest::mouseClick(f->HousesVST->viewport(), Qt::LeftButton, {}, f->HousesVST->CellRect(first, 0).center());
        QTest::mouseClick(f->DelBtn, Qt::LeftButton);
        housesAfterDelete = HouseNumbers(f->HousesVST);
        // "Импорт из ФИАС": a house table chosen in its dialog goes into the register.
        ModalDriver import([&](QWidget *d) {
            auto *imp = qobject_cast<TFIAS_ImportForm *>(d);
            ASSERT_NE(imp, nullptr);
            QTest::mouseClick(imp->TableTypeRG->button(1), Qt::LeftButton, {}, QPoint(6, imp->TableTypeRG->button(1)->height() / 2));
            regionShown = imp->RegionPanel->isVisible();
            QTest::mouseClick(imp->OpenFileBtn, Qt::LeftButton);
            QTest::mouseClick(imp->ImportDBFBtn, Qt::LeftButton);
            imp->reject();
        });
        QTest::mouseClick(f->FIASImportBtn, Qt::LeftButton);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Адреса")));
    EXPECT_EQ(drive.seen, QByteArray("TNewAddressesForm"));
    EXPECT_FALSE(drive.timedOut);
    EXPECT_EQ(seenRegion, (QStringList{QStringLiteral("Велморская обл"), QStringLiteral("Велмор г")}));
    EXPECT_EQ(areaColour, TAddressesFrame::EmptyBoxColor().name()) << "a level without elements is grey";
    EXPECT_TRUE(editorsShown);
    EXPECT_EQ(seenStreets, (QStringList{QStringLiteral("-"), QStringLiteral("Северная ул"), QStringLiteral("Южная ул")}));
    EXPECT_EQ(housesOfNorth, (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(housesAfterAdd, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5а")}));
    EXPECT_EQ(focusedAfterAdd, QStringLiteral("5а"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT ParentId || '/' || PostalCode FROM Houses WHERE Number = '5а'")).toString(),
              QStringLiteral("3/170001"));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Удалить текущий элемент в списке?")});
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Присутствуют строения с текущим адресом\nУдаление запрещено!"),
                                     QStringLiteral("Импорт данных закончен!")}));
    EXPECT_EQ(housesAfterDelete, housesAfterAdd);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Houses WHERE Id = 1")).toInt(), 1);
    TFIAS_ImportForm::ChooseTable = nullptr;
    EXPECT_FALSE(regionShown);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT group_concat(Number, ',') FROM Houses WHERE FIAS_ID LIKE 'fias-house-%'")).toString(),
              QStringLiteral("40,41"));
}

TEST_F(Scenario, AReaderOfTheAddressRegisterSeesNoEditingControl)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    bool anyEditor = true;
    QStringList streets;
    ModalDriver drive([&](QWidget *w) {
        auto *f = qobject_cast<TNewAddressesForm *>(w);
        ASSERT_NE(f, nullptr);
        anyEditor = f->AddressesFrame->BtnsPanel->isVisible() || f->StreetBtnsPanel->isVisible()
            || f->HouseBtnsPanel->isVisible() || f->FIASImportBtn->isVisible();
        streets = Items(f->StreetsCB);
        f->reject();
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Справочники"), QStringLiteral("Адреса")));
    EXPECT_EQ(drive.seen, QByteArray("TNewAddressesForm"));
    EXPECT_FALSE(anyEditor);
    EXPECT_EQ(streets.size(), 3) << "reading still works";
}
