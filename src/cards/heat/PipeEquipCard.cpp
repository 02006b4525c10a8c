/*
 * Turns a table of equipment descriptions into card windows. PipeEquipMembers() builds the table
 * once, PipeEquipMember() finds a row by kind, and the constructor passes the row on to the base
 * card's Options, trims the pages and adds the geodesy field. The card keeps a reference to its
 * row and reads it again later: CheckOwn() makes the failure texts from it before CheckCard()
 * runs, and Report() takes the title and form name from it and merges in what the derived card
 * supplies. A derived constructor runs after all this, so it can rely on GeoEdit being in place.
 */
#include "cards/heat/PipeEquipCard.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/PassImagesFrame.h"
#include "print/report/VLReportShablon.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

// The table is built on the first call and the same vector is returned afterwards. Cards hold
// references into it and PipeEquipMember() returns pointers into it, so it has to stay constant:
// growing or replacing it would leave them dangling.
const QVector<TPipeEquipMember> &PipeEquipMembers()
{
    static const QVector<TPipeEquipMember> members = [] {
        // Patterns shared by several members. In the two not-found texts %1 becomes the kind's
        // caption, filled in by the constructor; in the two failure texts it becomes the typed
        // name, filled in by CheckOwn().
        const QString notFoundRow = QStringLiteral("Не удалось найти данные по объекту \"%1\" [Схема]");
        const QString notFoundInfo = QStringLiteral("Не удалось найти данные по объекту \"%1\" [Инфо]");
        const QString failInfo = QStringLiteral("Ошибка записи данных объекта\n%1\n(инфо)");
        const QString failRow = QStringLiteral("Ошибка записи данных объекта\n%1\n(схема)");
        // The size has to cover the highest index used below, 7. A ninth member needs 9 here.
        QVector<TPipeEquipMember> m(8);
        m[0].Kind = obZad;
        m[0].FormName = QStringLiteral("TZadDatForm");
        m[0].Caption = QStringLiteral("Паспорт: Задвижка");
        // With this off the constructor deletes the user-parameters frame, which leaves nothing to
        // save; Params is None to match.
        m[0].AllPages = false;
        m[0].AccessKeys = {QStringLiteral("Dat_Zad_Cap"), QStringLiteral("Dat_Zad_DopInfo"), QStringLiteral("Dat_Zad_Techn")};
        m[0].PrintTitle = QStringLiteral("Паспортные данные запорная арматура");
        m[0].Params = TParamsSave::None;
        m[1].Kind = obRegul;
        m[1].FormName = QStringLiteral("TRegulDatForm");
        m[1].Caption = QStringLiteral("Паспорт: Регулятор давления");
        m[1].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_Reg_Cap"), QStringLiteral("Dat_Reg_Napor"),
                           QStringLiteral("Dat_Reg_DopInfo"), QStringLiteral("Dat_UsersParams")};
        m[1].PrintTitle = QStringLiteral("Паспортные данные регулятора");
        m[1].HasAddress = true;
        m[2].Kind = obShaiba;
        m[2].FormName = QStringLiteral("TShaibaDatForm");
        m[2].Caption = QStringLiteral("Паспорт: Магистральная шайба");
        m[2].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_Shaiba_Cap"), QStringLiteral("Dat_Shaiba_DopInfo"),
                           QStringLiteral("Dat_Shaiba_Techn"), QStringLiteral("Dat_UsersParams")};
        m[2].PrintTitle = QStringLiteral("Паспортные данные маг. шайбы");
        m[2].HasAddress = true;
        // No print title is set for this member, so the constructor hides its print button and
        // PrintBtnClick() does nothing.
        m[3].Kind = obUsel;
        m[3].FormName = QStringLiteral("TUselDatForm");
        m[3].Caption = QStringLiteral("Паспорт: Узел");
        m[3].InfoInUchInfo = true;
        m[3].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_TK_Cap"), QStringLiteral("Dat_TK_DopInfo"),
                           QStringLiteral("Dat_TK_Params"), QStringLiteral("Dat_UsersParams")};
        m[4].Kind = obPeremuchka;
        m[4].FormName = QStringLiteral("TPeremDatForm");
        m[4].Caption = QStringLiteral("Паспорт: Перемычка");
        m[4].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_Perem_Cap"), QStringLiteral("Dat_Perem_Gidr"),
                           QStringLiteral("Dat_Perem_DopInfo"), QStringLiteral("Dat_UsersParams")};
        m[4].PrintTitle = QStringLiteral("Паспортные данные перемычки");
        m[5].Kind = obRegulDH;
        m[5].FormName = QStringLiteral("TRegulDHDatForm");
        m[5].Caption = QStringLiteral("Паспорт: Регулятор перепада давления");
        m[5].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_RegDH_Cap"), QStringLiteral("Dat_RegDH_Params"),
                           QStringLiteral("Dat_RegDH_DopInfo"), QStringLiteral("Dat_UsersParams")};
        m[5].PrintTitle = QStringLiteral("Паспортные данные регулятора перепада давления");
        m[6].Kind = obBackKlapan;
        m[6].FormName = QStringLiteral("TBackKlapanForm");
        m[6].Caption = QStringLiteral("Паспорт: Обратный клапан");
        m[6].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_BackKlapan_Main"), QStringLiteral("Dat_UsersParams")};
        m[6].PrintTitle = QStringLiteral("Паспортные данные");
        // Indexes 4, 5 and 6 are the jumper, the differential-pressure regulator and the check
        // valve. Reordering the table would change which members get an address.
        for (int i = 4; i < 7; ++i)
            m[i].HasAddress = true;
        m[7].Kind = obTKam;
        m[7].FormName = QStringLiteral("TTkDatForm");
        m[7].Caption = QStringLiteral("Паспорт: Камера");
        m[7].InfoInUchInfo = true;
        m[7].AccessKeys = {QStringLiteral("Dat_Passp_Utoch"), QStringLiteral("Dat_TK_Cap"), QStringLiteral("Dat_TK_DopInfo"),
                           QStringLiteral("Dat_TK_Datas"), QStringLiteral("Dat_TK_Params"), QStringLiteral("Dat_TK_Armat"),
                           QStringLiteral("Dat_TK_Schem"), QStringLiteral("Dat_UsersParams")};
        m[7].PrintTitle = QStringLiteral("Паспортные данные камеры");
        m[7].HasAddress = true;
        // The common values overwrite whatever a member had in these fields, so the exceptions
        // must stay below this loop. Members 0, 1, 5 and 6 keep InfoAppliedFirst as set here.
        for (TPipeEquipMember &x : m) {
            x.MainPage = QStringLiteral("Параметры");
            x.NotFoundSchema = notFoundRow;
            x.NotFoundInfo = notFoundInfo;
            x.InfoAppliedFirst = true;
            x.FailInfo = failInfo;
            x.FailSchema = failRow;
        }
        // The orifice plate applies its element row first and tells both failures alike; its
        // parameters are saved before the rows.
        m[2].InfoAppliedFirst = false;
        // The pattern has only %2, so the message names the kind of object and not the name typed.
        m[2].FailInfo = m[2].FailSchema = QStringLiteral("Проблемы при сохранении объекта \"%2\"");
        m[2].GoOnAfterRefusal = true;
        m[2].Params = TParamsSave::BeforePost;
        // The node tests its card row first and applies its element row first.
        m[3].InfoTestedFirst = true;
        m[3].NotFoundSchema = QStringLiteral("Не удалось найти данные по \"%1\" (Схема)");
        m[3].NotFoundInfo = QStringLiteral("Не удалось найти данные по \"%1\"");
        m[3].InfoAppliedFirst = false;
        // These two texts have no markers, and the replacement in CheckOwn() leaves them as they
        // are.
        m[3].FailInfo = QStringLiteral("Ошибка записи данных (Инфо)");
        m[3].FailSchema = QStringLiteral("Ошибка записи данных (Схема)");
        // The jumper tests its card row first with the short text and applies its element row
        // first, the state with the card row after it.
        m[4].InfoTestedFirst = true;
        m[4].NotFoundSchema = m[4].NotFoundInfo = QStringLiteral("Не удалось найти данные по \"%1\"");
        m[4].InfoAppliedFirst = false;
        m[4].FailInfo = QStringLiteral("Ошибка записи данных (Инфо)");
        m[4].FailSchema = QStringLiteral("Ошибка записи данных (Схема)");
        // The check valve tells each refusal and goes on; the save then fails and the card stays.
        m[6].MainPage = QStringLiteral("Общие данные");
        m[6].FailInfo = QStringLiteral("Проблемы с записью данных!");
        m[6].FailSchema = QStringLiteral("Проблемы с записью данных (Схема)");
        m[6].GoOnAfterRefusal = true;
        // The chamber applies its element row first and stops at the first refusal.
        m[7].NotFoundSchema = QStringLiteral("Не удалось найти данные по \"%1\" (Схема)");
        m[7].NotFoundInfo = QStringLiteral("Не удалось найти данные по \"%1\" (Основные)");
        m[7].InfoAppliedFirst = false;
        m[7].FailInfo = QStringLiteral("Внимание! Не удалось произвести запись данных ТК!");
        m[7].FailSchema = QStringLiteral("Внимание! Не удалось изменить наименование ТК!");
        return m;
    }();
    return members;
}

// A linear search over the table. The pointer leads into the shared table, so the caller must not
// delete it, and has to expect null for a kind that has no row.
const TPipeEquipMember *PipeEquipMember(TObjType Kind)
{
    for (const TPipeEquipMember &m : PipeEquipMembers())
        if (m.Kind == Kind)
            return &m;
    return nullptr;
}

// The lookup's result is dereferenced at once, so a kind without a row is not allowed here.
// Equipment described elsewhere uses the other constructor.
TPipeEquipCard::TPipeEquipCard(QWidget *Owner, TObjType Kind) : TPipeEquipCard(Owner, *PipeEquipMember(Kind))
{
}

// Member is bound to Of without a copy. The base card is constructed first, so its pages, button
// and layout exist by the time they are adjusted here.
TPipeEquipCard::TPipeEquipCard(QWidget *Owner, const TPipeEquipMember &Of) : TElemCardForm(Owner), Member(Of)
{
    setObjectName(Member.FormName);
    ObjType = Member.Kind;
    setWindowTitle(Member.Caption);
    const QString cap = ObjTypes()[Member.Kind].Cap;
    Options.HasAddress = Member.HasAddress;
    Options.InfoInUchInfo = Member.InfoInUchInfo;
    Options.InfoTestedFirst = Member.InfoTestedFirst;
    // The kind's caption does not depend on what the user types, so these texts can be finished
    // now. The failure texts may contain the name, which can still be edited, and wait for
    // CheckOwn().
    Options.NotFoundSchemaText = Member.NotFoundSchema.arg(cap);
    Options.NotFoundInfoText = Member.NotFoundInfo.arg(cap);
    Options.InfoAppliedFirst = Member.InfoAppliedFirst;
    Options.GoOnAfterRefusal = Member.GoOnAfterRefusal;
    // Only BeforePost is told apart here; None and AfterRows both leave this option false.
    Options.ParamsBeforePost = Member.Params == TParamsSave::BeforePost;
    Options.FocusName = false;
    PageControl->setTabText(PageControl->indexOf(MainPage), Member.MainPage);
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));
    if (!Member.AllPages) {
        // Documents only: no user parameters, no needs-checking mark.
        PageControl->removeTab(PageControl->indexOf(ElemDopParamsFrame1));
        // removeTab() takes a page out of the tabs without deleting it, hence the explicit delete.
        // The pointer is cleared because Report() tests it before asking for the parameters feed.
        delete ElemDopParamsFrame1;
        ElemDopParamsFrame1 = nullptr;
        NeedCheckCB->hide();
        // This page is not deleted: it merely stops being a tab, and its widgets still exist.
        PageControl->removeTab(PageControl->indexOf(UtochnenieTS));
    }
    PrintBtn->setVisible(!Member.PrintTitle.isEmpty());
    GeoEdit = new QLineEdit(MainPage);
    GeoEdit->setObjectName(QStringLiteral("GeoEdit"));
    FloatField(GeoEdit);
    // Row 1 is just below the first row. A derived card that also inserts at row 1, as
    // TRegulDHDatForm does, pushes the geodesy down to row 2.
    MainLayout->insertRow(1, QStringLiteral("Геодезия, м"), GeoEdit);
    Bind(GeoEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
}

// Final, so that a derived card puts its own check into CheckCard() and cannot skip setting the
// failure texts. The name is read at this moment, so the texts show it as it is being saved.
bool TPipeEquipCard::CheckOwn()
{
    const QString cap = ObjTypes()[Member.Kind].Cap;
    // %2 is replaced before %1, so a typed name that itself contains "%2" is left alone.
    // QString::arg() would not serve here: it fills the lowest marker present, so a pattern with
    // only %2 would receive the name instead of the caption.
    auto text = [&](QString Pattern) { return Pattern.replace(QLatin1String("%2"), cap).replace(QLatin1String("%1"), NameEdit->text()); };
    Options.ApplyInfoText = text(Member.FailInfo);
    Options.ApplySchemaText = text(Member.FailSchema);
    return CheckCard();
}

QString TPipeEquipCard::YesNo(bool Checked)
{
    return Checked ? QStringLiteral("Да") : QStringLiteral("Нет");
}

// The title and the name are inserted after PrintTexts() has been taken, so they replace entries a
// derived card may give under the same keys. The same holds for the "Параметры" feed.
std::unique_ptr<TReportShablon> TPipeEquipCard::Report()
{
    QMap<QString, QString> texts = PrintTexts();
    texts.insert(QStringLiteral("Title"), Member.PrintTitle);
    texts.insert(QStringLiteral("NameMemo"), NameEdit->text());
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds = PrintFeeds();
    // Null for a member whose pages were cut down in the constructor.
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(Member.FormName, Member.PrintTitle, texts, feeds);
}

void TPipeEquipCard::PrintBtnClick()
{
    // The report is a temporary destroyed at the end of this statement, so nothing may keep a
    // pointer to it after Preview() returns.
    if (!Member.PrintTitle.isEmpty())
        Report()->Preview();
}
