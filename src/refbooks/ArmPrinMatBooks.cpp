/*
 * Describes three reference books as data and hands each description to RegisterRefBook: pipe
 * fittings, organisations and materials. A description names the server method, the list columns
 * and the dialog fields, mostly by dataset field name. Only the organisations book brings its own
 * code, because its contacts sit as JSON text in the single field "Contacts". That text is parsed
 * for two list columns and for the dialog's contact grid, and the grid's rows are written back as
 * JSON on saving. The helpers share no state beyond the row passed in and the grid's object name.
 */
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "refbooks/OrgContacts.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/dialogs/RequestForm.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The organisation dialog's contact grid with its two buttons.
QWidget *MakeContactsFrame(QWidget *Parent)
{
    // The grid, the buttons and the layouts end up as children of the frame, so deleting the frame
    // frees them. The column order person, position, phone is a contract: the add and delete
    // handlers and the book's Load and Save address the cells by the indexes 0, 1 and 2.
    auto *frame = new QWidget(Parent);
    auto *grid = new TTreeGrid(frame);
    // ContactsGrid finds the grid again by this name, so the two strings must change together.
    grid->setObjectName(QStringLiteral("ContactVST"));
    grid->setRootIsDecorated(false);
    TGridColumn person{QStringLiteral("Контактное лицо"), 150};
    TGridColumn position{QStringLiteral("Должность"), 120};
    TGridColumn phone{QStringLiteral("Телефон"), 110};
    person.Editable = position.Editable = phone.Editable = true;
    grid->SetColumns({person, position, phone});
    grid->setMinimumHeight(110);
    auto *add = new QPushButton(QStringLiteral("+"), frame);
    add->setObjectName(QStringLiteral("AddPivotBtn"));
    add->setToolTip(QStringLiteral("Добавить точку привяки"));
    auto *del = new QPushButton(QStringLiteral("-"), frame);
    del->setObjectName(QStringLiteral("DelPivotBtn"));
    del->setToolTip(QStringLiteral("Удалить выбранную точку привязки"));
    // Inside a dialog a push button is auto-default, and Enter pressed while editing could click
    // "+" or "-" instead of the dialog's own button.
    for (QPushButton *b : {add, del})
        b->setAutoDefault(false);
    // The grid is the connection's context object, so the handler is dropped when the grid is
    // destroyed and the captured pointer cannot dangle.
    QObject::connect(add, &QPushButton::clicked, grid, [grid] {
        TTreeNode *n = grid->AddChild(nullptr);
        // The bound 3 is the number of columns set above; a fourth column needs it raised, along
        // with Load and Save.
        for (int c = 0; c < 3; ++c)
            grid->SetValue(n, c, QString());
        grid->SetFocusedNode(n);
    });
    QObject::connect(del, &QPushButton::clicked, grid, [grid] {
        TTreeNode *n = grid->FocusedNode();
        if (!n)
            return;
        // A row with neither a person nor a phone goes without a question, so a row just added
        // with "+" can be taken back at once. With either one filled in, ShowRequest has to return
        // true first.
        const bool empty = n->Value(0).toString().isEmpty() && n->Value(2).toString().isEmpty();
        if (empty || ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
            grid->DeleteNode(n);
    });
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    auto *lay = new QHBoxLayout(frame);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(grid, 1);
    lay->addLayout(buttons);
    return frame;
}

// The frame reaches Load and Save as a plain QWidget, so the grid is looked up by object name. The
// result is null for a frame that MakeContactsFrame did not build, and the callers use it
// unchecked.
TTreeGrid *ContactsGrid(QWidget *Frame)
{
    return Frame->findChild<TTreeGrid *>(QStringLiteral("ContactVST"));
}

// Used by both the list columns and the dialog, so they read the contacts the same way. A dataset
// without the "Contacts" field gives an empty list instead of an error.
QVector<TOrgContact> RowContacts(TClientDataSet &Row)
{
    TField *f = Row.FindField(QStringLiteral("Contacts"));
    return f ? ContactsFromJson(f->AsString()) : QVector<TOrgContact>();
}

void RegisterArmBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TArmForm");
    d.ListCaption = QStringLiteral("Запорная арматура");
    d.DialogCaption = QStringLiteral("Вельмор - Арматура - Редактирование");
    d.NewCaption = QStringLiteral("Вельмор - Арматура - Новая");
    d.Method = QStringLiteral("Armatura");
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsPotrSystem")};
    d.AccessKey = QStringLiteral("Spravochnik_Armat");
    d.KeepOpen = true;
    d.SearchKey = TSearchKey::None;
    // These are the list's texts for "Prisoed"; the dialog's choice below has its own four for the
    // same field. Both name the same kinds in the same order, so a kind added or moved in one must
    // be added or moved in the other.
    const QStringList codes{QStringLiteral("???"), QStringLiteral("Фланц."), QStringLiteral("Муфтовое"), QStringLiteral("Приварное")};
    d.Columns = {{QStringLiteral("Наименование"), 160, QStringLiteral("Cap")},
                 {QStringLiteral("Привод"), 100, QStringLiteral("Privod")},
                 {QStringLiteral("Материал"), 100, QStringLiteral("Material")},
                 {QStringLiteral("Обозначение по ГОСТ"), 120, QStringLiteral("GOST")},
                 {QStringLiteral("Коэф. местного сопр."), 90, QStringLiteral("Sopr"), TRefColKind::Float},
                 {QStringLiteral("Тип присоединения"), 100, QStringLiteral("Prisoed"), TRefColKind::Code, codes},
                 {QStringLiteral("Примечание"), 140, QStringLiteral("DopInfo")}};
    TRefField prisoed{QStringLiteral("Тип присоединения"), QStringLiteral("Prisoed"), TRefFieldKind::Choice,
                      {QStringLiteral("???"), QStringLiteral("фланц."), QStringLiteral("муфтовое"), QStringLiteral("приварное")}};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Cap")},
                {QStringLiteral("Привод"), QStringLiteral("Privod")},
                {QStringLiteral("Обозначение по ГОСТ"), QStringLiteral("GOST")},
                {QStringLiteral("Материал"), QStringLiteral("Material")},
                {QStringLiteral("Коэф. мест. сопр."), QStringLiteral("Sopr"), TRefFieldKind::Number},
                prisoed,
                {QStringLiteral("Примечание"), QStringLiteral("DopInfo")}};
    RegisterRefBook(d);
}

void RegisterPrinBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TPrinForm");
    d.ListCaption = QStringLiteral("Список организаций");
    d.DialogCaption = QStringLiteral("Список организаций - Редактирование");
    d.Method = QStringLiteral("Organiz");
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsDop")};
    d.AccessKey = QStringLiteral("Spravochnik_Prin");
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    d.SearchKey = TSearchKey::None;
    d.SaveFailedMessage = QStringLiteral("Ошибка сохранения!");
    TRefColumn faces{QStringLiteral("Контактные лица"), 160};
    // The column has no field of its own: its text is worked out from the row's contacts, with the
    // member pointer choosing which part of each contact is joined. The phones column differs only
    // in that pointer.
    faces.Value = [](TClientDataSet &Row) { return QVariant(JoinContactValues(RowContacts(Row), &TOrgContact::Person)); };
    TRefColumn phones{QStringLiteral("Телефоны"), 140};
    phones.Value = [](TClientDataSet &Row) { return QVariant(JoinContactValues(RowContacts(Row), &TOrgContact::Phone)); };
    d.Columns = {{QStringLiteral("Наименование"), 180, QStringLiteral("Cap")},
                 {QStringLiteral("Адрес"), 160, QStringLiteral("Adres")},
                 faces,
                 phones,
                 {QStringLiteral("Примечание"), 140, QStringLiteral("DopInfo")},
                 {QStringLiteral("Цвет"), 50, QStringLiteral("Color"), TRefColKind::Colour}};
    // A custom field supplies its own three steps: Create builds the widget, Load fills it from
    // the row and Save writes it back. Load and Save depend on the widget being the one Create
    // returned.
    TRefField contacts{QStringLiteral("Контакты"), QString(), TRefFieldKind::Custom};
    contacts.Create = MakeContactsFrame;
    contacts.Load = [](QWidget *Frame, TClientDataSet &Row) {
        TTreeGrid *grid = ContactsGrid(Frame);
        // Without clearing first, loading into a frame already filled would add the contacts to
        // the old rows, and the next save would store both.
        grid->Clear();
        for (const TOrgContact &c : RowContacts(Row)) {
            TTreeNode *n = grid->AddChild(nullptr);
            grid->SetValue(n, 0, c.Person);
            grid->SetValue(n, 1, c.Position);
            grid->SetValue(n, 2, c.Phone);
        }
    };
    // The stored list is replaced as a whole by the grid's rows in their order. A contact deleted
    // in the grid therefore disappears simply by not being collected, and nothing reaches the row
    // until Save runs.
    contacts.Save = [](QWidget *Frame, TClientDataSet &Row) {
        QVector<TOrgContact> list;
        TTreeGrid *grid = ContactsGrid(Frame);
        for (int i = 0; i < grid->TopCount(); ++i) {
            TTreeNode *n = grid->TopNode(i);
            list << TOrgContact{n->Value(0).toString(), n->Value(1).toString(), n->Value(2).toString()};
        }
        Row.FieldByName(QStringLiteral("Contacts")).SetAsString(ContactsToJson(list));
    };
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Cap")},
                {QStringLiteral("Адрес"), QStringLiteral("Adres")},
                {QStringLiteral("Примечание"), QStringLiteral("DopInfo")},
                {QStringLiteral("Цвет"), QStringLiteral("Color"), TRefFieldKind::Colour},
                contacts};
    RegisterRefBook(d);
}

void RegisterMatBook()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TMatForm");
    d.ListCaption = QStringLiteral("Список материалов");
    d.DialogCaption = QStringLiteral("Материал");
    d.Method = QStringLiteral("Mater");
    d.Modes = {1, 3, 2, 5, QStringLiteral("cdsDop")};
    // Keyless: the book follows "fn_Edit", so a role that may change nothing changes no material.
    d.DeleteOrder = TDeleteOrder::FocusFirst;
    // Differs from the other two books, which set None here.
    d.SearchKey = TSearchKey::NoPreview;
    d.Columns = {{QStringLiteral("Наименование"), 200, QStringLiteral("Cap")},
                 {QStringLiteral("Примечание"), 200, QStringLiteral("DopInfo")}};
    d.Fields = {{QStringLiteral("Наименование"), QStringLiteral("Cap")},
                {QStringLiteral("Примечание"), QStringLiteral("DopInfo")}};
    RegisterRefBook(d);
}
} // namespace

// The book functions above are local to this source, so this is the one way to register them from
// outside. Each builds its own description, and none uses another's result.
void RegisterArmPrinMatBooks()
{
    RegisterArmBook();
    RegisterPrinBook();
    RegisterMatBook();
}
