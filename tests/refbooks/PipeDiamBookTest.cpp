// The pipe materials and diameters window against the stand-in server: the calls' shape, the
// network kinds text both ways, refusals of entries in use, the focus across refills and the
// read-only user.
#include "RefBookTestKit.h"
#include "refbooks/DiamSpravForm.h"
#include "refbooks/DiamValuesEditForm.h"
#include "refbooks/FavNets.h"
#include "refbooks/MaterialDiamEditForm.h"
#include <QGroupBox>
#include <QListWidget>

namespace {
using PipeDiamBook = RefBookWindows;

// The twelve arguments of a call as the recorder prints them.
QString Diams(int Id, int IdTab, int Mode)
{
    return QStringLiteral("UchDiametrs(%1,%2,,,0,0,0,0,0,0,0,%3)").arg(Id).arg(IdTab).arg(Mode);
}

QVector<bool> Ticks(std::initializer_list<int> On)
{
    QVector<bool> out(FavNetBaseCount, false);
    for (int b : On)
        out[b] = true;
    return out;
}
} // namespace

TEST(FavNetsText, BothWays)
{
    struct TCase
    {
        bool all;
        QVector<bool> bases;
        const char *text;
    };
    const TCase cases[] = {{true, Ticks({0, 3}), ""}, {false, Ticks({}), ""}, {false, Ticks({2, 4}), "#2#4#"},
                           {false, Ticks({0}), "#0#"}, {false, Ticks({0, 1, 2, 3, 4, 5}), "#0#1#2#3#4#5#"}};
    for (const TCase &c : cases)
        EXPECT_EQ(FavNetsText(c.all, c.bases), QString::fromLatin1(c.text)) << c.text;
    struct TRead
    {
        const char *text;
        QVector<bool> bases;
    };
    const TRead reads[] = {{"", Ticks({})},          {"##", Ticks({})},          {"#2#4#", Ticks({2, 4})},
                           {"#5#0#", Ticks({0, 5})}, {"#-1#6#99#", Ticks({})},  {"#x#3#1.5#", Ticks({3})},
                           {"#2", Ticks({2})},       {"###1###", Ticks({1})}};
    for (const TRead &r : reads)
        EXPECT_EQ(FavNetsBases(QString::fromLatin1(r.text)), r.bases) << r.text;
}

// Every call has twelve arguments: the id, the material, two texts, seven zeros, the mode.
TEST_F(PipeDiamBook, CallsKeepTheirShapeAndTheFocusSurvivesRefills)
{
    Record({"UchDiametrs"});
    auto *f = new TDiamSpravForm(nullptr);
    std::unique_ptr<TDiamSpravForm> keep(f);
    f->FormShow();
    EXPECT_EQ(CallTexts(), QStringList{Diams(0, 0, 1)});
    EXPECT_EQ(f->MaterialsVST->FocusedNode(), nullptr);
    EXPECT_EQ(f->ValuesVST->TopCount(), 0);
    f->AddParamBtnClick(); // nothing focused: nothing happens
    EXPECT_TRUE(CallTexts().isEmpty());
    f->MaterialsVST->SetFocusedNode(f->MaterialsVST->FindById(101));
    EXPECT_EQ(CallTexts(), QStringList{Diams(0, 101, 11)});
    const int steelRows = srv.Scalar("SELECT COUNT(*) FROM Diametrs WHERE IdMater = 101").toInt();
    EXPECT_EQ(f->ValuesVST->TopCount(), steelRows);
    // The outer diameters of the demo pipes are listed.
    const QStringList outer = Column(f->ValuesVST, 2);
    for (const char *d : {"219", "159", "108", "89"})
        EXPECT_TRUE(outer.contains(QString::fromLatin1(d))) << d;

    // A new row: the new mode, then the list, and the new row focused.
    std::unique_ptr<ModalDriver> driver;
    QStringList seen;
    driver = std::make_unique<ModalDriver>([&](QWidget *w) {
        auto *d = static_cast<TDiamValuesEditForm *>(w);
        seen << d->windowTitle();
        d->DiamUEdit->setText(QStringLiteral("250"));
        d->DiamNEdit->setText(QStringLiteral("273"));
        d->DiamVEdit->setText(QStringLiteral("259,5"));
        d->btnOkClick();
    });
    f->AddParamBtnClick();
    const int added = srv.Scalar("SELECT MAX(Id) FROM Diametrs").toInt();
    EXPECT_EQ(seen, QStringList{QStringLiteral("Параметры трубопроводов - Добавление")});
    EXPECT_EQ(CallTexts(), (QStringList{Diams(0, 101, 13), Diams(0, 101, 11)}));
    ASSERT_NE(f->ValuesVST->FocusedNode(), nullptr);
    EXPECT_EQ(f->ValuesVST->FocusedNode()->Id, added);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT DiamV || '/' || DiamN || '/' || IdMater FROM Diametrs WHERE Id = %1").arg(added)).toString(),
              QStringLiteral("259.5/273/101"));

    // Editing it: read, store, list; the same row stays focused.
    seen.clear();
    driver = std::make_unique<ModalDriver>([&](QWidget *w) {
        auto *d = static_cast<TDiamValuesEditForm *>(w);
        seen << d->windowTitle() << d->DiamVEdit->text() << d->DiamNEdit->text();
        d->TolStenkaEdit->setText(QStringLiteral("7"));
        d->btnOkClick();
    });
    f->EditParamBtnClick();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Параметры трубопроводов - Редактирование"), QStringLiteral("259,5"), QStringLiteral("273")}));
    EXPECT_EQ(CallTexts(), (QStringList{Diams(added, 101, 14), Diams(added, 101, 14), Diams(0, 101, 11)}));
    EXPECT_EQ(f->ValuesVST->FocusedNode()->Id, added);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Stenka FROM Diametrs WHERE Id = %1").arg(added)).toDouble(), 7.0);

    // Refreshing the materials keeps the material and the row focused.
    f->RefreshTypesBtn->click();
    ASSERT_NE(f->MaterialsVST->FocusedNode(), nullptr);
    EXPECT_EQ(f->MaterialsVST->FocusedNode()->Id, 101);
    EXPECT_EQ(f->ValuesVST->TopCount(), steelRows + 1);
    EXPECT_EQ(f->ValuesVST->FocusedNode()->Id, added);
    CallTexts();

    // Deleting the row: the delete mode, then the list.
    f->DeleteParamBtnClick();
    EXPECT_EQ(CallTexts(), (QStringList{Diams(added, 101, 15), Diams(0, 101, 11)}));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Diametrs WHERE Id = %1").arg(added)).toInt(), 0);
    EXPECT_EQ(questions.last(), QStringLiteral("Удаление текущей записи параметров трубопроводов! Продолжить?"));

    // A new material: the new mode; its network kinds stored from the check list.
    driver = std::make_unique<ModalDriver>([&](QWidget *w) {
        auto *d = static_cast<TMaterialDiamEditForm *>(w);
        d->NameEdit->setText(QStringLiteral("Стеклопластик"));
        d->SherEdit->setText(QStringLiteral("0,05"));
        d->BaseNetCB->item(3)->setCheckState(Qt::Checked); // "Холодное водоснабжение"
        d->BaseNetCB->item(5)->setCheckState(Qt::Checked); // "Отходы"
        d->btnOkClick();
    });
    f->AddTypeBtnClick();
    EXPECT_EQ(CallTexts(), (QStringList{Diams(0, 0, 3), Diams(0, 0, 1), Diams(0, srv.Scalar("SELECT MAX(Id) FROM Materials").toInt(), 11)}));
    EXPECT_EQ(srv.Scalar("SELECT FavNets || '|' || Sher FROM Materials WHERE Cap = 'Стеклопластик'").toString(), QStringLiteral("#2#4#|0.05"));
    EXPECT_EQ(f->MaterialsVST->FocusedNode()->Id, srv.Scalar("SELECT Id FROM Materials WHERE Cap = 'Стеклопластик'").toInt());
}

// The material dialog: "Все сети" or nothing ticked stores an empty text; reopening ticks the
// stored bases only; the refusals come before anything is sent.
TEST_F(PipeDiamBook, MaterialDialogStoresAndShowsTheNetworkKinds)
{
    srv.Exec("INSERT INTO Materials (Id, Cap, FavNets) VALUES (300, 'Проба', '#1#')");
    struct TCase
    {
        std::vector<int> items; // ticked items: 0 "Все сети", 1… the bases 0…
        const char *stored;
    };
    const TCase cases[] = {{{0, 2}, ""}, {{}, ""}, {{3, 5}, "#2#4#"}, {{1, 6}, "#0#5#"}};
    for (const TCase &c : cases) {
        TMaterialDiamEditForm d(nullptr);
        d.Id = 300;
        d.LoadData();
        for (int i = 0; i < d.BaseNetCB->count(); ++i)
            d.BaseNetCB->item(i)->setCheckState(Qt::Unchecked);
        for (int i : c.items)
            d.BaseNetCB->item(i)->setCheckState(Qt::Checked);
        EXPECT_TRUE(d.SaveData());
        EXPECT_EQ(srv.Scalar("SELECT FavNets FROM Materials WHERE Id = 300").toString(), QString::fromLatin1(c.stored)) << c.stored;
    }
    // Reading back: "##", empty and bad pieces tick nothing outside 0…5.
    struct TShow
    {
        const char *stored;
        std::vector<int> ticked;
    };
    const TShow shows[] = {{"", {}}, {"##", {}}, {"#2#4#", {3, 5}}, {"#-1#7#a#0#", {1}}};
    for (const TShow &s : shows) {
        srv.Exec(QStringLiteral("UPDATE Materials SET FavNets = '%1' WHERE Id = 300").arg(QString::fromLatin1(s.stored)));
        TMaterialDiamEditForm d(nullptr);
        d.Id = 300;
        d.LoadData();
        std::vector<int> ticked;
        for (int i = 0; i < d.BaseNetCB->count(); ++i)
            if (d.BaseNetCB->item(i)->checkState() == Qt::Checked)
                ticked.push_back(i);
        EXPECT_EQ(ticked, s.ticked) << s.stored;
    }
    Record({"UchDiametrs"});
    TMaterialDiamEditForm d(nullptr);
    d.Id = 300;
    d.NameEdit->clear();
    EXPECT_FALSE(d.SaveData());
    d.NameEdit->setText(QStringLiteral("Проба"));
    d.SherEdit->setText(QStringLiteral("1-2"));
    EXPECT_FALSE(d.SaveData());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Не задано наименование!"), QStringLiteral("Не корректные данные")}));
    EXPECT_TRUE(CallTexts().isEmpty());
}

// The row dialog's refusals: the inner diameter first, then every text in one check.
TEST_F(PipeDiamBook, DiameterRowDialogRefusesBeforeSending)
{
    Record({"UchDiametrs"});
    struct TCase
    {
        const char *inner, *wall;
        const char *message;
    };
    const TCase cases[] = {{"0", "5", "Необходимо указать внутренний диаметр!"},
                           {"", "5", "Необходимо указать внутренний диаметр!"},
                           {"100", "", "Не корректные данные"},
                           {"100", "1-2", "Не корректные данные"}};
    for (const TCase &c : cases) {
        messages.clear();
        TDiamValuesEditForm d(nullptr);
        d.IdTab = 101;
        d.DiamVEdit->setText(QString::fromLatin1(c.inner));
        d.TolStenkaEdit->setText(QString::fromLatin1(c.wall));
        EXPECT_FALSE(d.SaveData());
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)}) << c.inner << "/" << c.wall;
    }
    EXPECT_TRUE(CallTexts().isEmpty());
}

// A material a pipe names and a row a price or velocity row names stay; free ones go.
TEST_F(PipeDiamBook, EntriesInUseAreNotDeleted)
{
    auto *f = new TDiamSpravForm(nullptr);
    std::unique_ptr<TDiamSpravForm> keep(f);
    f->FormShow();
    const qint64 steelRows = srv.Scalar("SELECT COUNT(*) FROM Diametrs WHERE IdMater = 101").toLongLong();
    f->MaterialsVST->SetFocusedNode(f->MaterialsVST->FindById(101));
    f->DeleteTypeBtnClick();
    EXPECT_EQ(messages.last(), QStringLiteral("Данный материал используется! Удаление не возможно!"));
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Diametrs WHERE IdMater = 101").toLongLong(), steelRows);
    // A ceramic row named by a velocity row.
    const int ceramic = srv.Scalar("SELECT MIN(IdDiam) FROM PipesVelocity v JOIN Diametrs d ON d.Id = v.IdDiam WHERE d.IdMater = 104").toInt();
    f->MaterialsVST->SetFocusedNode(f->MaterialsVST->FindById(104));
    f->ValuesVST->SetFocusedNode(f->ValuesVST->FindById(ceramic));
    f->DeleteParamBtnClick();
    EXPECT_EQ(messages.last(), QStringLiteral("Данная запись используется! Удаление не возможно!"));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Diametrs WHERE Id = %1").arg(ceramic)).toInt(), 1);
    // Ceramics is in use through its rows; a free material goes with its rows.
    f->DeleteTypeBtnClick();
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Materials WHERE Id = 104").toInt(), 1);
    srv.Exec("INSERT INTO Materials (Id, Cap) VALUES (310, 'Свободный')");
    srv.Exec("INSERT INTO Diametrs (IdMater, DiamV) VALUES (310, 100), (310, 150)");
    f->RefreshTypesBtn->click();
    f->MaterialsVST->SetFocusedNode(f->MaterialsVST->FindById(310));
    EXPECT_EQ(f->ValuesVST->TopCount(), 2);
    f->DeleteTypeBtnClick();
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Materials WHERE Id = 310").toInt(), 0);
    EXPECT_EQ(srv.Scalar("SELECT COUNT(*) FROM Diametrs WHERE IdMater = 310").toInt(), 0);
    EXPECT_EQ(f->MaterialsVST->FindById(310), nullptr);
    EXPECT_EQ(f->ValuesVST->TopCount(), 0);
}

// Read access: both grids fill and refresh, every editing button stays off; an empty book
// disables the rows' group.
TEST_F(PipeDiamBook, ReadOnlyUserSeesBothGridsAndEditsNothing)
{
    Connect(TestServer::Viewer, TestServer::ViewerPassword);
    srv.Exec("INSERT INTO AccRules (IdRole, ObjName, CheckKontur, AccessType) VALUES (2, 'Spravochnik_Diams', 0, 1)");
    LoadAccRules();
    auto *f = new TDiamSpravForm(nullptr);
    std::unique_ptr<TDiamSpravForm> keep(f);
    f->FormShow();
    EXPECT_FALSE(f->Acc);
    f->MaterialsVST->SetFocusedNode(f->MaterialsVST->FindById(101));
    EXPECT_GT(f->ValuesVST->TopCount(), 0);
    f->ValuesVST->SetFocusedNode(f->ValuesVST->TopNode(0));
    for (QPushButton *b : {f->AddTypeBtn, f->EditTypeBtn, f->DeleteTypeBtn, f->AddParamBtn, f->EditParamBtn, f->DeleteParamBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(f->RefreshTypesBtn->isEnabled());
    EXPECT_TRUE(f->ParamsRefreshSB->isEnabled());
    srv.Exec("INSERT INTO Diametrs (IdMater, DiamV) VALUES (101, 999)");
    const int before = f->ValuesVST->TopCount();
    f->ParamsRefreshSB->click();
    EXPECT_EQ(f->ValuesVST->TopCount(), before + 1);
    // The server refuses the viewer's delete as well.
    EXPECT_THROW(DM->AppServer(QStringLiteral("UchDiametrs"), {f->ValuesVST->TopNode(0)->Id, 101, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 15}),
                 std::exception);
    srv.Exec("DELETE FROM Diametrs");
    srv.Exec("DELETE FROM Materials");
    f->RefreshTypesBtn->click();
    EXPECT_FALSE(f->ParamsGBox->isEnabled());
}
