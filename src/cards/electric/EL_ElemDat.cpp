/*
 * Builds, loads and prints a family of small electric cards from one table, so that a card differs
 * from the next mostly by data. The constructor walks the member's fields, makes a control for
 * each and binds it to a dataset field; the same field names later find the controls again for
 * loading lists and for printing. LoadOwn fills the reference book lists, which need the server,
 * while fixed lists are complete once constructed. A new field normally needs only a new entry in
 * the table, unless it calls for a new control kind.
 */
#include "cards/electric/EL_ElemDat.h"
#include "cards/common/CardPrint.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace {
using K = TElFieldKind;

// Makes a field whose list comes from a reference book. Book names the book both for filling the
// list and for the "..." button, and Hint becomes that button's tooltip.
TElField BookField(const char *Label, const char *Field, const char *Print, const char *Book, const char *Hint)
{
    TElField f{Label, Field, K::Book, Print};
    f.Book = Book;
    f.ButtonHint = Hint;
    return f;
}

// Makes a field with a closed list. The position of an item is its stored value, so reordering
// Items or inserting in the middle would change the meaning of rows already stored; new items
// belong at the end.
TElField Fixed(const char *Label, const char *Field, const char *Print, QStringList Items)
{
    TElField f{Label, Field, K::Fixed, Print};
    f.Items = std::move(Items);
    return f;
}

// Takes the field by value and returns the changed copy, so it can wrap a braced field or a
// BookField call inside the table. OnPage works the same way.
TElField InGroup(TElField F, const char *Group)
{
    F.Group = Group;
    return F;
}

TElField OnPage(TElField F, const char *Page)
{
    F.Page = Page;
    return F;
}

const char *const kPrinHint = "Редактирование списка";
const char *const kMarkaHint = "Редактирование списка марок";

// Maps how a field is edited to how it is bound. Fixed and Book both become List, since both are
// combo boxes with an id in the item data; Text and Memo share the final Text.
TCardFieldKind BindKind(TElFieldKind Kind)
{
    switch (Kind) {
    case K::Number: return TCardFieldKind::Float;
    case K::Digits: return TCardFieldKind::Integer;
    case K::Check: return TCardFieldKind::Check;
    case K::Date: return TCardFieldKind::Date;
    case K::Fixed:
    case K::Book: return TCardFieldKind::List;
    case K::Text:
    case K::Memo: break;
    }
    return TCardFieldKind::Text;
}
} // namespace

// Built once on the first call and kept for the whole run, which lets the cards hold plain
// references into it. The order of a member's fields is the order of the rows on the card. Within
// one member both Field and Print must be unique, because controls and printed texts are kept in
// maps under these names and a second entry would replace the first.
const QVector<TElCardMember> &ElCardMembers()
{
    static const QVector<TElCardMember> members = [] {
        TElField geo{"Геодезия, м", "Geo", K::Number, "Geo"};
        // The only field in the table bound to the schema dataset; the constructor binds the
        // others to the info dataset.
        geo.Schema = true;
        const TElField dopInfo{"Дополнительная информация", "DopInfo", K::Memo, "DopInfo"};
        return QVector<TElCardMember>{
            {obEL_IST, "TEL_IstDatForm", "Паспорт: Источник питания", "Dat_ELECTRO_Istok", 387, 305,
             "Паспортные данные источника питания", "Источник питания",
             {{"Ua, кВ", "UA", K::Number, "Ua"}, {"Ur, кВ", "UR", K::Number, "Ur"}, dopInfo}},
            {obEL_Opora, "TEL_OporaDatForm", "Паспорт: Опора", "Dat_ELECTRO_Opora", 385, 508, "Паспортные данные опоры", "Опора",
             {geo,
              Fixed("Тип опоры", "Tip", "Tip", {"промежуточная", "концевая", "анкерная", "угловая"}),
              BookField("Материал", "Material", "Material", "TMatForm", "Редактирование списка материалов"),
              InGroup({"Количество", "TraversQ", K::Digits, "TrKol"}, "Траверсы"),
              InGroup({"Тип", "TraversType", K::Text, "TrTip"}, "Траверсы"),
              InGroup({"Количество", "IsolQ", K::Digits, "IzoKol"}, "Изоляторы"),
              InGroup({"Тип", "IsolType", K::Text, "IzoTip"}, "Изоляторы"),
              InGroup({"Долгота", "Lon", K::Number, "Dolgota"}, "Координаты"),
              InGroup({"Широта", "Lat", K::Number, "Shirota"}, "Координаты"),
              {"Грозозащита", "HasDefense", K::Check, "Groza"},
              {"Заземляющий спуск", "HasSpusk", K::Check, "Zazem"},
              {"Кабельный вывод", "HasVuvod", K::Check, "Kabel"},
              {"Совместная подвеска", "IsPodveska", K::Check, "Sovm"},
              {"Дата установки", "DateSetup", K::Date, "Date"},
              {"Количество стоек", "Stoiki", K::Digits, "KolStoek"},
              BookField("Принадлежность", "Prin", "Prin", "TPrinForm", kPrinHint),
              dopInfo}},
            {obEL_Mufta, "TEL_MuftaDatForm", "Паспорт: Муфта", "Dat_ELECTRO_Mufta", 384, 523, "Паспортные данные муфты", "Муфта",
             {BookField("Марка", "Tip", "Marka", "TElectricMuftuForm", kMarkaHint),
              {"Глубина залегания, м", "Glubina", K::Number, "Depth"},
              Fixed("Состояние жил концевых муфт", "GiluSost", "Sost", {"отсоединены", "подсоединены", "закорочены"}),
              InGroup({"Дата", "DateSetup", K::Date, "Date"}, "Монтаж"),
              InGroup({"Произвел", "WhoSetup", K::Text, "Proizv"}, "Монтаж"),
              InGroup({"Место установки", "Place", K::Memo, "Place"}, "Монтаж"),
              InGroup({"Температура воздуха, °С", "Temper", K::Number, "Temp"}, "Монтаж"),
              InGroup({"Причина", "ReasonSetup", K::Memo, "Cause"}, "Монтаж"),
              dopInfo}},
            {obEL_Truba, "TEL_TrubaDatForm", "Паспорт: Труба", "Dat_ELECTRO_KabTruba", 385, 318, "Паспортные данные трубы", "Труба",
             {BookField("Марка", "Marka", "Marka", "TElectricTrubuForm", kMarkaHint), {"Длина, м", "Dlina", K::Number, "Length"}, dopInfo}},
            {obEL_VRU, "TEL_VRUDatForm", "Паспорт: Вводно-распределительное устройство", "Dat_ELECTRO_VRU", 384, 318,
             "Паспортные данные вводно-распределительного устройства", "Вводно-распределительное устройство",
             {{"Количество секций", "KolSec", K::Digits, "Kol"}, BookField("Принадлежность", "Prin", "Prin", "TPrinForm", kPrinHint), dopInfo}},
            // The check box "Включен" is the row's State.
            {obEL_ComApparat, "TEL_ComAppDatForm", "Паспорт: Коммутационный аппарат", "Dat_ELECTRO_ComApp", 420, 470,
             "Паспортные данные коммутационного аппарата", "Коммутационный аппарат",
             {{"Марка", "Marka", K::Text, "Marka"},
              {"Включен", "State", K::Check, "vkl"},
              BookField("Тип", "Tip", "Tip", "TElectricCommAppForm", kPrinHint),
              {"Uн, кВ", "Unom", K::Number, "un"},
              {"Iн, A", "Inom", K::Number, "in"},
              {"Uрабочее, кВ", "Ur", K::Number, "urab"},
              {"I динам., A", "Idin", K::Number, "idinam"},
              {"Iкз, A", "Ikz", K::Number, "ikz"},
              {"Завод изготовитель", "Zavod", K::Text, "zavIzg"},
              {"Заводской номер", "ZavNumber", K::Text, "zavNom"},
              {"Год выпуска", "YearVupusk", K::Digits, "yearVip"},
              {"Дата установки", "DateSetup", K::Date, "dateUst"},
              {"Дата демонтажа", "DateDemontag", K::Date, "dateDem"},
              {"Дата посл. ремонта", "DateRemont", K::Date, "datePoslRem"},
              {"Дата посл. испытания", "DateTest", K::Date, "datePoslIsp"},
              BookField("Тип привода", "TipPrivod", "tipPrivoda", "TElectricCommAppPrivodsForm", kPrinHint),
              OnPage({"Сведения о перемещении", "PeremInfo", K::Memo, "svedenia"}, "Доп. инфо"),
              OnPage({"Заземляющие ножи", "ZemlyaNogiInfo", K::Memo, "nozhi"}, "Доп. инфо"),
              OnPage({"Исполнитель", "Executor", K::Text, "ispoln"}, "Доп. инфо"),
              OnPage(BookField("Принадлежность", "Prin", "prinadlezh", "TPrinForm", kPrinHint), "Доп. инфо"),
              OnPage({"Примечание", "Prim", K::Memo, "prim"}, "Доп. инфо")}},
        };
    }();
    return members;
}

// A linear search that gives nullptr for a kind without an entry. The card's constructor
// dereferences the result at once, so a caller unsure of its kind has to test it here first.
const TElCardMember *ElCardMember(TObjType Kind)
{
    for (const TElCardMember &m : ElCardMembers())
        if (m.Kind == Kind)
            return &m;
    return nullptr;
}

// Member refers into the static table, so it stays valid as long as the card lives. The base
// constructor has already made PageControl, MainPage and MainLayout, which the field loop fills.
// Every field passes the same steps: choose the page and layout, make the control, add the row,
// register the control, bind it.
TEL_ElemDatForm::TEL_ElemDatForm(QWidget *Owner, TObjType Kind) : TElemCardForm(Owner), Member(*ElCardMember(Kind))
{
    setObjectName(QString::fromLatin1(Member.FormName));
    setWindowTitle(QString::fromUtf8(Member.Caption));
    // The table's sizes are enlarged by a fixed margin: the pole's 385 by 508 gives a window of
    // 465 by 648.
    resize(Member.Width + 80, Member.Height + 140);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    Options.Messages = TCardMessageSet::C;
    Options.HasAddress = true;
    Options.AccessKey = QString::fromLatin1(Member.Key);
    Options.NotFoundText = QStringLiteral("Не удалось найти данные по \"%1\"").arg(ObjTypes()[Kind].Cap);
    QMap<QString, QFormLayout *> groups;
    for (const TElField &f : Member.Fields) {
        const QString label = QString::fromUtf8(f.Label), field = QString::fromLatin1(f.Field);
        QFormLayout *into = MainLayout;
        QWidget *page = MainPage;
        if (f.Page) {
            const QString caption = QString::fromUtf8(f.Page);
            // A page is made when the first field naming it turns up; later fields with the same
            // caption share it. The caption is also the key under which Page() finds the tab.
            if (!fPages.contains(caption)) {
                auto *p = new QWidget(PageControl);
                new QFormLayout(p);
                // The number of pages made so far is the offset from the main tab: with none yet
                // the new tab goes directly after it, with one already there it goes second after
                // it. This keeps the tabs in the order in which the table first names them.
                PageControl->insertTab(PageControl->indexOf(MainPage) + 1 + int(fPages.size()), p, caption);
                fPages.insert(caption, p);
            }
            page = fPages.value(caption);
            into = static_cast<QFormLayout *>(page->layout());
        }
        // Checked after the page, so a group decides the layout. Group boxes are put on the main
        // page only, hence a field should not name both a group and another page. The box takes
        // its place in the form at its first field, and later fields of that group join it there
        // even when others stand between them.
        if (f.Group) {
            const QString g = QString::fromUtf8(f.Group);
            if (!groups.contains(g)) {
                auto *box = new QGroupBox(g, MainPage);
                groups.insert(g, new QFormLayout(box));
                MainLayout->addRow(box);
            }
            into = groups.value(g);
        }
        QWidget *control = nullptr;
        QWidget *row = nullptr;
        switch (f.Kind) {
        case K::Number:
        case K::Digits:
        case K::Text:
        case K::Date: {
            auto *e = new QLineEdit(page);
            if (f.Kind == K::Number)
                FloatField(e);
            else if (f.Kind == K::Digits)
                DigitsField(e);
            else if (f.Kind == K::Date)
                CardDateEdit(e);
            control = e;
            break;
        }
        case K::Memo:
            control = new QPlainTextEdit(page);
            break;
        case K::Check:
            control = new QCheckBox(label, page);
            break;
        case K::Fixed: {
            auto *c = new QComboBox(page);
            // The index goes into the item data as the value to store: for the pole's type
            // "промежуточная" is 0 and "концевая" is 1.
            for (int i = 0; i < f.Items.size(); ++i)
                c->addItem(f.Items[i], i);
            control = c;
            break;
        }
        case K::Book: {
            auto *c = new QComboBox(page);
            // The list and its button share one row widget. The form receives row, while control
            // stays the combo box, so that binding and printing reach the list and not its
            // container.
            row = new QWidget(page);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *b = new QToolButton(row);
            b->setText(QStringLiteral("..."));
            b->setToolTip(QString::fromUtf8(f.ButtonHint));
            h->addWidget(c, 1);
            h->addWidget(b);
            const QString book = QString::fromLatin1(f.Book);
            // The lambda copies book and c, because both are locals of the loop and are gone by
            // the time the button is clicked.
            connect(b, &QToolButton::clicked, this, [this, book, c] {
                RunShowingErrors([&] { EditRefBookList(book, this, c, QStringLiteral("Не указано")); });
            });
            fButtons.insert(field, b);
            control = c;
            break;
        }
        }
        control->setObjectName(field);
        // A check box carries its label itself, so it takes the whole row without a second
        // caption.
        if (f.Kind == K::Check)
            into->addRow(control);
        else
            into->addRow(label, row ? row : control);
        // The control is registered twice: by field name for Control(), and in fOwn for the access
        // rules.
        fControls.insert(field, control);
        fOwn << control;
        Bind(control, f.Schema ? TCardData::Schema : TCardData::Info, field, BindKind(f.Kind), label);
    }
}

QWidget *TEL_ElemDatForm::Control(const QString &Field) const
{
    return fControls.value(Field);
}

QToolButton *TEL_ElemDatForm::ListButton(const QString &Field) const
{
    return fButtons.value(Field);
}

void TEL_ElemDatForm::FillBookList(const TElField &F, QComboBox *Combo, int Wanted)
{
    FillRefBookList(QString::fromLatin1(F.Book), Combo, QStringLiteral("Не указано"), Wanted);
}

void TEL_ElemDatForm::LoadOwn()
{
    for (const TElField &f : Member.Fields) {
        if (f.Kind != K::Book)
            continue;
        // The dataset may lack the field or hold null; both cases go on as -1.
        const TField *stored = DM->cdsPotrInfo.FindField(QString::fromLatin1(f.Field));
        auto *combo = static_cast<QComboBox *>(Control(QString::fromLatin1(f.Field)));
        // A stored id the list lacks (-1 included) selects nothing; an untouched list writes nothing.
        FillBookList(f, combo, stored && !stored->IsNull() ? stored->AsInteger() : -1);
        // Filling the list changes its selection, so the result is marked as loaded afterwards;
        // otherwise it could pass for a change by the user.
        MarkLoaded(combo);
    }
}

void TEL_ElemDatForm::ApplyAccessOwn()
{
    // Works on a copy, so repeated calls do not pile up the extra controls in fOwn. The name, the
    // address buttons and the list buttons are added since the field loop does not put them into
    // fOwn.
    QList<QWidget *> own = fOwn;
    own << NameEdit << AddressBtn << DelAddressSB;
    for (QToolButton *b : fButtons)
        own << b;
    SetAccess(own, GetAccType(Options.AccessKey, IdKontur));
}

QMap<QString, QString> TEL_ElemDatForm::PrintTexts() const
{
    // The name and address do not come from the member's fields, so they are put in first; a field
    // with the same Print name would overwrite them.
    QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()}, {QStringLiteral("Address"), AddressEdit->text()}};
    for (const TElField &f : Member.Fields) {
        QWidget *w = Control(QString::fromLatin1(f.Field));
        QString text;
        // The actual widget class decides how the text is read, so the eight field kinds come down
        // to four cases. A date gives what the edit displays, a list gives the item's text and not
        // its id.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->displayText();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            text = m->toPlainText();
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            text = c->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет");
        else if (auto *b = qobject_cast<QComboBox *>(w))
            text = b->currentText();
        texts.insert(QString::fromLatin1(f.Print), text);
    }
    return texts;
}

QMap<QString, std::shared_ptr<TReportRowFeed>> TEL_ElemDatForm::ReportFeeds()
{
    // Virtual, so a derived card can take this map and add its own bands, as the switching
    // apparatus card does.
    return {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}};
}

std::unique_ptr<TReportShablon> TEL_ElemDatForm::Report()
{
    return CardReport(QString::fromLatin1(Member.FormName), windowTitle(), PrintTexts(), ReportFeeds());
}

void TEL_ElemDatForm::PrintBtnClick()
{
    // The template is a temporary owned by this statement and is destroyed as soon as Preview
    // returns.
    Report()->Preview();
}
