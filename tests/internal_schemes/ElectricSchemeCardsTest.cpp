// The data cards of the smaller electric scheme elements against the stand-in: every field loaded
// from its seeded column and stored back, only changed columns written, the apostrophe and a
// refused apply told in order with the input kept, the router's symbol after a save, the
// reference lists by id (a stored id present, absent or -1, the book edited meanwhile) and the
// viewer's read-only card.
#include "ElectricCardFields.h"
#include "GostServerFixture.h"
#include "ModalDriver.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "refbooks/RefBooksInstall.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {

// Fixture over the seeded object 1. The helpers read the database directly, not through a card, so
// a check after a save sees what was stored rather than what the form still shows. An element is
// spread over two tables: its name in ElemsSchemsContent and its other fields in ElemsSchemsState.
// A test can therefore block one write and let the other through.
class ElectricSchemeCards : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the lookups below query the server. TpSchem also
        // has to precede TpId, because its value is bound into the second query.
        GostSchemeServer::SetUp();
        InstallRefBooks();
        TpSchem = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
        TpId = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Id = ?"), {TpSchem}).toInt();
    }

public:
    // Opens a card of the given type on one element without showing it; the caller owns the
    // result. It is public because the case table further down calls it through an
    // ElectricSchemeCards reference, and a test body, being a derived class, may not reach a
    // protected member that way.
    template <class Card>
    std::unique_ptr<Card> Open(int Id, int Tip, bool View = false)
    {
        auto f = std::make_unique<Card>(nullptr, nullptr, View);
        f->Init(Id, 1, 1, TpSchem, TpId, Tip);
        return f;
    }
    // The column name is spliced into the text because a placeholder can bind a value but not an
    // identifier. Pass only literal column names here; the id is bound as usual.
    QVariant State(int Id, const QString &Column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?").arg(Column), {Id});
    }
    QString Caption(int Id)
    {
        return Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {Id}).toString();
    }
    // MIN makes the query return exactly one row: the lowest id when a caption is repeated, NULL
    // when there is none. NULL becomes 0 through toInt, so a misspelt caption gives 0 instead of
    // an error.
    int BookId(const char *Table, const char *Field, const char *Cap)
    {
        return Scalar(QStringLiteral("SELECT MIN(Id) FROM %1 WHERE %2 = ?").arg(QLatin1String(Table), QLatin1String(Field)), {QString::fromUtf8(Cap)})
            .toInt();
    }

    int TpSchem = 0, TpId = 0;
    TGostClassesInstalled classes;
};

// One bound field: what the card shows from the demo row, what is typed, and the stored column
// afterwards ("" for a cleared value).
struct ElField
{
    // The pointer is borrowed from the open card, so a list of these must not outlive that card.
    QWidget *control;
    QString shown, typed;
    QString column, stored;
};

} // namespace

TEST_F(ElectricSchemeCards, EveryCardShowsItsColumnsAndStoresEveryChangedOne)
{
    const QString org1 = QStringLiteral("ООО «Велмортеплосеть»"), org2 = QStringLiteral("МУП «Горводоканал»");
    // The column keeps the id of the chosen book record, so the expected stored text is that id,
    // while the list shows the caption.
    const QString prin2 = QString::number(BookId("Prin", "Cap", "МУП «Горводоканал»"));
    // Taking the base form and plain widgets lets one routine serve all four card types. The order
    // matters: loaded values are compared before anything is typed, everything is saved in a
    // single apply, and only then are the columns read back.
    const auto check = [&](TGostBasePassportForm &f, int Id, const char *Title, const QString &Name, const QList<ElField> &Fields) {
        SCOPED_TRACE(Title);
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(Title));
        EXPECT_EQ(f.ApplyBtn->text(), QStringLiteral("Применить"));
        EXPECT_EQ(f.NameEdit->text(), Name);
        for (const ElField &c : Fields) {
            EXPECT_EQ(ShownOf(c.control), c.shown) << c.column.toStdString();
            TypeInto(c.control, c.typed);
        }
        // The name is changed along with the fields, so one apply has to write both tables.
        f.NameEdit->setText(Name + QStringLiteral(" новый"));
        f.ApplyBtnClick();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
        EXPECT_EQ(Caption(Id), Name + QStringLiteral(" новый"));
        for (const ElField &c : Fields)
            EXPECT_EQ(StoredText(State(Id, c.column)), c.stored) << c.column.toStdString();
    };
    {
        auto f = Open<TEl_Predohranitel_PasspForm>(14801, 703);
        // Numbers pass through QLocale because the decimal separator depends on the machine: 31.5
        // may be shown as 31,5. The column holds a neutral form, so a typed 6 is read back as "6".
        // Dates are turned round as well: 02.08.2021 typed is 2021-08-02 stored. DBEdit3 covers a
        // number being cleared.
        check(*f, 14801, "Предохранитель", QStringLiteral("FU-1"),
              {{f->DBEdit1, "ПКТ-101", "ПКТ-102", "ElMarka", "ПКТ-102"},
               {f->DBEdit2, QLocale().toString(10.0), QLocale().toString(6.0), "ElUnom", "6"},
               {f->DBEdit3, QLocale().toString(31.5), "", "ElInom", ""},
               {f->DBEdit4, "01.07.2019", "02.08.2021", "ElDateSetup", "2021-08-02"},
               {f->Prin->Box, org1, org2, "ElPrin", prin2},
               {f->DBMemo1, "Резерв", "В работе", "ElPrim", "В работе"}});
    }
    {
        auto f = Open<TEl_TransfI_PasspForm>(14802, 707);
        // Control numbers do not follow the column order: DBEdit5 is bound to ElInnom and DBEdit3
        // to ElUnom. Swapping two of them would put a value in the wrong column. The memo starts
        // empty here, which covers filling a blank field.
        check(*f, 14802, "Трансформатор тока", QStringLiteral("ТТ-1"),
              {{f->DBEdit1, "ТОЛ-10", "ТПЛ-10", "ElMarka", "ТПЛ-10"},
               {f->DBEdit2, "300", "400", "ElIvnom", "400"},
               {f->DBEdit5, "5", "1", "ElInnom", "1"},
               {f->DBEdit3, "10", "6", "ElUnom", "6"},
               {f->DBEdit4, "20.05.2018", "21.05.2018", "ElDateSetup", "2018-05-21"},
               {f->DBEdit6, "20.05.2022", "01.06.2024", "ElDatePoverka", "2024-06-01"},
               {f->DBEdit7, "20.05.2026", "01.06.2028", "ElDateNextPoverka", "2028-06-01"},
               {f->DBEdit8, "Петрова А. С.", "Сидоров П. Н.", "ElExecutor", "Сидоров П. Н."},
               {f->Prin->Box, org1, org2, "ElPrin", prin2},
               {f->DBMemo1, "", "Поверен", "ElPrim", "Поверен"}});
    }
    {
        auto f = Open<TEl_PriborUchet_PasspForm>(9305, 708);
        // Three of these fields are lists stored by id, each from its own book. The check box is
        // compared as "1" and "0", and one date is cleared to cover an empty date.
        check(*f, 9305, "Прибор учета", QStringLiteral("Счетчик"),
              {{f->Tip->Box, "Меркурий 230", "СЭТ-4ТМ.03М", "ElTip", QString::number(BookId("EL_Pribors", "Caption", "СЭТ-4ТМ.03М"))},
               {f->IsASCUEDBCB, "1", "0", "ElIsASCUE", "0"},
               {f->UselDateSetupDBEdit, "10.02.2020", "11.02.2020", "ElDateSetup", "2020-02-11"},
               {f->UselDateLastPoverkaEdit, "10.02.2020", "12.02.2020", "ElDatePoverka", "2020-02-12"},
               {f->UselDateNextPoverkaEdit, "10.02.2030", "", "ElDateNextPoverka", ""},
               {f->Place->Box, "ВРУ здания", "Опора ВЛ", "ElPlaceSetup", QString::number(BookId("EL_PriborPlaces", "Caption", "Опора ВЛ"))},
               {f->UselExecutorEdit, "Иванов И. И.", "Петрова А. С.", "ElExecutor", "Петрова А. С."},
               {f->Prin->Box, org1, org2, "ElPrin", prin2},
               {f->DBMemo1, "Учет отходящей линии", "", "ElPrim", ""}});
    }
    {
        auto f = Open<TEl_Marshrutizator_PasspForm>(14800, 709);
        // Type and place are free text on this card, in ElTipText and ElPlaceText, unlike the
        // meter's card, which stores book ids in ElTip and ElPlaceSetup.
        check(*f, 14800, "Маршрутизатор", QStringLiteral("Маршрутизатор М-1"),
              {{f->DBEdit1, "Teltonika RUT240", "iRZ RU21", "ElTipText", "iRZ RU21"},
               {f->DBCheckBox1, "1", "0", "IsSwitch", "0"},
               {f->DBEdit2, "Шкаф связи", "Щит РУ-0,4", "ElPlaceText", "Щит РУ-0,4"},
               {f->DBEdit4, "15.03.2022", "16.03.2022", "ElDateSetup", "2022-03-16"},
               {f->Prin->Box, org1, org2, "ElPrin", prin2},
               {f->DBEdit3, "Иванов И. И.", "", "ElExecutor", ""},
               {f->DBMemo1, "Канал АСКУЭ", "Канал телемеханики", "ElPrim", "Канал телемеханики"}});
    }
}

TEST_F(ElectricSchemeCards, AnUntouchedCardWritesNothing)
{
    // With both triggers in place, an UPDATE that touches a row of either table is aborted, even
    // one that writes back the same values. An empty message list after each apply then shows that
    // no such update was sent.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_caption BEFORE UPDATE ON ElemsSchemsContent BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The temporary card lives until the end of the full statement, so it is still there while the
    // apply runs and is destroyed before the next one opens.
    Open<TEl_Predohranitel_PasspForm>(14801, 703)->ApplyBtnClick();
    Open<TEl_TransfI_PasspForm>(14802, 707)->ApplyBtnClick();
    Open<TEl_PriborUchet_PasspForm>(9305, 708)->ApplyBtnClick();
    Open<TEl_Marshrutizator_PasspForm>(14800, 709)->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(ElectricSchemeCards, ApostrophesAndRefusalsAreToldInOrderAndTheInputIsKept)
{
    const struct
    {
        int id, tip;
        std::function<std::unique_ptr<TGostBasePassportForm>(ElectricSchemeCards &)> open;
        // The cast is unchecked, so it is valid only for a form made by the open function of the
        // same row. Keep the two together when adding a case.
        std::function<QLineEdit *(TGostBasePassportForm &)> edit;   // a kind-row field
    } cases[] = {
        {14801, 703, [](ElectricSchemeCards &t) { return std::unique_ptr<TGostBasePassportForm>(t.Open<TEl_Predohranitel_PasspForm>(14801, 703)); },
         [](TGostBasePassportForm &f) { return static_cast<TEl_Predohranitel_PasspForm &>(f).DBEdit1; }},
        {14802, 707, [](ElectricSchemeCards &t) { return std::unique_ptr<TGostBasePassportForm>(t.Open<TEl_TransfI_PasspForm>(14802, 707)); },
         [](TGostBasePassportForm &f) { return static_cast<TEl_TransfI_PasspForm &>(f).DBEdit8; }},
        {9305, 708, [](ElectricSchemeCards &t) { return std::unique_ptr<TGostBasePassportForm>(t.Open<TEl_PriborUchet_PasspForm>(9305, 708)); },
         [](TGostBasePassportForm &f) { return static_cast<TEl_PriborUchet_PasspForm &>(f).UselExecutorEdit; }},
        {14800, 709, [](ElectricSchemeCards &t) { return std::unique_ptr<TGostBasePassportForm>(t.Open<TEl_Marshrutizator_PasspForm>(14800, 709)); },
         [](TGostBasePassportForm &f) { return static_cast<TEl_Marshrutizator_PasspForm &>(f).DBEdit1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        talk.Clear();
        // The previous pass leaves its trigger behind. It has to go before this pass, or creating
        // it again under the same name would fail.
        srv.Exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_state"));
        auto f = c.open(*this);
        const QString name = f->NameEdit->text();
        f->NameEdit->setText(QStringLiteral("А'Б"));
        f->ApplyBtnClick();
        // The whole list is compared, so the number of messages and their order both count: the
        // specific reason first, then the general failure.
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Недопустимый символ (апостроф) в тексте!"), QStringLiteral("Ошибка сохранения")}));
        EXPECT_EQ(Caption(c.id), name);
        // The kind row refused after the name was stored: both messages, the typed text kept.
        talk.Clear();
        f->NameEdit->setText(name + QStringLiteral("-2"));
        c.edit(*f)->setText(QStringLiteral("набрано"));
        // Only the state table refuses, so the write of the new name is not blocked and the
        // failure comes from the field row.
        srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        f->ApplyBtnClick();
        EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Ошибка записи данных"), QStringLiteral("Ошибка сохранения")}));
        EXPECT_EQ(c.edit(*f)->text(), QStringLiteral("набрано"));
    }
    // The last pass left the trigger in place. Without this drop, the unchanged columns below
    // could be explained by the trigger instead of by the number check.
    srv.Exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_state"));
    // A number that is none: named, nothing sent, the input kept.
    talk.Clear();
    auto f = Open<TEl_TransfI_PasspForm>(14802, 707);
    f->DBEdit2->setText(QStringLiteral("много"));
    // This second edit is valid by itself. Its column must stay unchanged too, which shows that
    // one bad number holds back the entire field row and not just its own column.
    f->DBEdit8->setText(QStringLiteral("Новый"));
    f->ApplyBtnClick();
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Значение \"много\" поля \"Iвн, A\" не является числом."), QStringLiteral("Ошибка сохранения")}));
    EXPECT_DOUBLE_EQ(State(14802, QStringLiteral("ElIvnom")).toDouble(), 300);
    EXPECT_NE(State(14802, QStringLiteral("ElExecutor")).toString(), QStringLiteral("Новый"));
    EXPECT_EQ(f->DBEdit2->text(), QStringLiteral("много"));
}

TEST_F(ElectricSchemeCards, TheRoutersSymbolFollowsItsSavedState)
{
    // Declared before the card, the host is destroyed after it, so the card never outlives the
    // host its element was read into.
    TRecordingSchemeHost host(stElectric, TpSchem);
    auto *router = ReadBack<TElectro_Marshrutizator>(host, eobMarshrutizator, 14800);
    EXPECT_EQ(router->SymbolCods(), QStringList{QStringLiteral("on")});
    auto f = std::make_unique<TEl_Marshrutizator_PasspForm>(nullptr, nullptr, false);
    // This Init takes the element itself instead of ids, which lets a successful save reach the
    // router object and change its symbol.
    f->Init(router);
    EXPECT_TRUE(f->DBCheckBox1->isChecked());
    f->DBCheckBox1->setChecked(false);
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(router->SymbolCods(), QStringList{QStringLiteral("off")});
    EXPECT_FALSE(router->IsSwitch());
    // A refused save leaves the element as it was.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_state BEFORE UPDATE ON ElemsSchemsState BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    f->DBCheckBox1->setChecked(true);
    f->ApplyBtnClick();
    EXPECT_EQ(router->SymbolCods(), QStringList{QStringLiteral("off")});
    EXPECT_EQ(State(14800, QStringLiteral("IsSwitch")).toInt(), 0);
}

TEST_F(ElectricSchemeCards, ReferenceListsChooseByIdAndWriteOnlyAChangedChoice)
{
    const int mercury = BookId("EL_Pribors", "Caption", "Меркурий 230");
    // An unknown id and -1 both leave the list at index -1, so the index alone cannot tell them
    // apart. The save must go by whether the choice changed: 99999 selects nothing, yet the column
    // still holds 99999 afterwards, not -1.
    const struct
    {
        QVariant stored;    // ElTip before opening
        int chosen;         // the list's index
    } cases[] = {{mercury, 0}, {99999, -1}, {-1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toInt());
        srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ElTip = ? WHERE IdObject = 1 AND Id = 9305"), {c.stored});
        auto f = Open<TEl_PriborUchet_PasspForm>(9305, 708);
        EXPECT_EQ(f->Tip->Box->count(), 2);
        EXPECT_EQ(f->Tip->Box->currentIndex(), c.chosen);
        f->DBMemo1->setPlainText(QStringLiteral("правка"));
        f->ApplyBtnClick();
        EXPECT_EQ(State(9305, QStringLiteral("ElTip")).toInt(), c.stored.toInt()) << "untouched: the stored id stays";
    }
    // The book visited from the card: a record inserted before the chosen one keeps the choice.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ElTip = ?, ElPlaceSetup = ? WHERE IdObject = 1 AND Id = 9305"),
             {mercury, BookId("EL_PriborPlaces", "Caption", "Опора ВЛ")});
    // Opened only after the row has been reset, because the loop's last case left ElTip at -1 and
    // the card takes its values when it is initialised.
    auto f = Open<TEl_PriborUchet_PasspForm>(9305, 708);
    EXPECT_EQ(f->Place->Box->currentText(), QStringLiteral("Опора ВЛ"));
    EXPECT_EQ(f->Tip->Btn->toolTip(), QStringLiteral("Редактирование списка"));
    EXPECT_TRUE(f->Tip->Btn->isEnabled());
    {
        // The click opens a modal window and does not return until that window closes, so the
        // driver has to exist beforehand and its callback must close the window. The callback
        // edits the book while the window is open; the seen list proves that one did appear.
        ModalDriver d([&](QWidget *w) {
            srv.Exec(QStringLiteral("DELETE FROM EL_PriborPlaces WHERE Caption = 'ВРУ здания'"));
            srv.Exec(QStringLiteral("INSERT INTO EL_PriborPlaces (Id, Caption) VALUES (0, 'Абонентский щит')"));
            w->close();
        });
        f->Place->Btn->click();
        EXPECT_FALSE(d.seen.isEmpty());
    }
    EXPECT_EQ(f->Place->Box->currentText(), QStringLiteral("Опора ВЛ")) << "chosen by id";
    // The chosen meter type deleted in the book: no choice, a save stores -1.
    {
        ModalDriver d([&](QWidget *w) {
            srv.Exec(QStringLiteral("DELETE FROM EL_Pribors WHERE Caption = 'Меркурий 230'"));
            w->close();
        });
        f->Tip->Btn->click();
        EXPECT_FALSE(d.seen.isEmpty());
    }
    EXPECT_EQ(f->Tip->Box->currentIndex(), -1);
    // Here the index went from a real choice to -1 after loading, which counts as a change, so -1
    // is written. In the loop above it was -1 from the start and the stored id was kept.
    f->ApplyBtnClick();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    EXPECT_EQ(State(9305, QStringLiteral("ElTip")).toInt(), -1);
    EXPECT_EQ(State(9305, QStringLiteral("ElPlaceSetup")).toInt(), BookId("EL_PriborPlaces", "Caption", "Опора ВЛ")) << "untouched";
}

TEST_F(ElectricSchemeCards, TheViewersCardsAreReadOnlyAndTheServerRefusesTheirWrites)
{
    auto v = Open<TEl_Marshrutizator_PasspForm>(14800, 709, true);
    EXPECT_FALSE(v->MainPanel->isEnabled());
    EXPECT_FALSE(v->Prin->Btn->isEnabled());
    // The card goes before the data module is replaced, so no form is left open across the change
    // of login.
    v.reset();
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    // Opened without the view flag, so the controls do not stand in the way and the refusal has to
    // come from the server.
    auto f = Open<TEl_Marshrutizator_PasspForm>(14800, 709);
    f->NameEdit->setText(QStringLiteral("Чужой"));
    f->DBCheckBox1->setChecked(false);
    f->ApplyBtnClick();
    // Both the name and a field were changed, yet a single write error is expected, followed by
    // the general one.
    EXPECT_EQ(talk.Boxes, (QStringList{QStringLiteral("Ошибка записи данных"), QStringLiteral("Ошибка сохранения")}));
    // The two edits belong to different tables, so each is checked for its original value.
    EXPECT_EQ(Caption(14800), QStringLiteral("Маршрутизатор М-1"));
    EXPECT_EQ(State(14800, QStringLiteral("IsSwitch")).toInt(), 1);
}
