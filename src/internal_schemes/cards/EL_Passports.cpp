/*
 * Holds the building blocks of the electric cards and the four small cards made from them. A row
 * helper creates a control, adds it to a form layout under its caption and returns it; the
 * constructor then binds it to a column of the kind row. Reference lists differ: they become parts
 * of the card and need no binding. The journal helpers split creation from reading, since a
 * journal's owner is known only once the card has loaded its link. SetUpElectricCard runs first in
 * each constructor, so a card can still override what it sets.
 */
#include "internal_schemes/cards/EL_Passports.h"
#include "cards/common/ElemCardForm.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The book behind the owner organisation's list, the same for each card that calls ElPrinRow.
const QString kElPrinBook = QStringLiteral("TPrinForm");

} // namespace

// The control's parent is the widget the layout is installed on, so Layout must already belong to
// a widget. Qt then owns the control and the returned pointer is only for use. The label is read
// as UTF-8 because the captions are Cyrillic literals.
QLineEdit *ElTextRow(QFormLayout *Layout, const char *Label)
{
    auto *e = new QLineEdit(Layout->parentWidget());
    Layout->addRow(QString::fromUtf8(Label), e);
    return e;
}

// A text row with the float field behaviour added. The column is still bound separately, normally
// as TCardFieldKind::Float, and the two should agree.
QLineEdit *ElNumberRow(QFormLayout *Layout, const char *Label)
{
    QLineEdit *e = ElTextRow(Layout, Label);
    MakeFloatField(e);
    return e;
}

// For whole numbers such as a year; its counterpart in the bindings is TCardFieldKind::Integer.
QLineEdit *ElDigitsRow(QFormLayout *Layout, const char *Label)
{
    QLineEdit *e = ElTextRow(Layout, Label);
    MakeDigitsField(e);
    return e;
}

// The date stays in a line edit prepared by CardDateEdit, which is why dates are declared as
// QLineEdit and bound with TCardFieldKind::Date.
QLineEdit *ElDateRow(QFormLayout *Layout, const char *Label)
{
    QLineEdit *e = ElTextRow(Layout, Label);
    CardDateEdit(e);
    return e;
}

QPlainTextEdit *ElMemoRow(QFormLayout *Layout, const char *Label)
{
    auto *m = new QPlainTextEdit(Layout->parentWidget());
    // Caps the memo at 80 pixels so that it does not push the other rows out of the form.
    m->setMaximumHeight(80);
    Layout->addRow(QString::fromUtf8(Label), m);
    return m;
}

// The caller owns the list while the card keeps a bare pointer to it for loading and writing.
// Store the result in a member of the card: dropping it would leave the card with a dangling part.
std::unique_ptr<TElRefList> ElListRow(TGostBasePassportForm &Card, QFormLayout *Layout, const char *Label, const QString &Book, const char *Field)
{
    auto l = std::make_unique<TElRefList>(Layout->parentWidget(), Layout, QString::fromUtf8(Label), Book, QString::fromLatin1(Field));
    // Registration is what gets the list loaded and saved; there is no Bind call for it. Parts run
    // after the bound fields.
    Card.AddPart(l.get());
    return l;
}

std::unique_ptr<TElRefList> ElPrinRow(TGostBasePassportForm &Card, QFormLayout *Layout)
{
    // The column is Prin in each card, so a kind row shown with this list needs that column.
    return ElListRow(Card, Layout, "Принадлежность", kElPrinBook, "Prin");
}

QTabWidget *ElCardTabs(TGostBasePassportForm &Card)
{
    auto *tabs = new QTabWidget(Card.MainPanel);
    tabs->setObjectName(QStringLiteral("PageControl"));
    // Added without a label, so the tabs span both columns of the form.
    Card.MainLayout->addRow(tabs);
    return tabs;
}

QFormLayout *ElCardPage(QTabWidget *Tabs, const QString &Caption)
{
    auto *page = new QWidget(Tabs);
    Tabs->addTab(page, Caption);
    // Installing the layout on the page makes parentWidget() return that page, which the row
    // helpers rely on when they create controls.
    return new QFormLayout(page);
}

TElJournalGrid *ElJournalPage(QTabWidget *Tabs, const QString &Caption, TElJournal Journal, const char *Name)
{
    // The owner is the link target, known at the load; an element of an internal scheme meanwhile.
    auto *g = new TElJournalGrid(Tabs, Journal, TElOwner{0, 1, 0, obEL_TP});
    // The name goes to the inner grid, not to the journal widget around it, so a lookup by name
    // finds the table itself.
    g->Grid->setObjectName(QLatin1String(Name));
    Tabs->addTab(g, Caption);
    return g;
}

// Call it once the card has its link ids, from LoadOwn for example. It can run again on a reload,
// since the owner is set anew each time.
void ElLoadJournals(const TGostBasePassportForm &Card, std::initializer_list<TElJournalGrid *> Grids)
{
    QString failure;
    for (TElJournalGrid *g : Grids) {
        // The owner has to be set before Load, otherwise the journal would be read for the
        // provisional owner given at creation.
        g->SetOwner(TElOwner{Card.LinkId, Card.LinkIdSchem, Card.IdObject, obEL_TP});
        // The try block is inside the loop so that one failing journal does not keep the next from
        // loading.
        try {
            g->Load();
        } catch (const std::exception &e) {
            // Keeps the first failure only: if both journals of a card fail, the user sees one
            // message with the text of the first.
            if (failure.isEmpty())
                failure = ErrorTextOf(e);
        }
    }
    // Told after the loop, so the message box does not hold up the remaining journals.
    if (!failure.isEmpty())
        ShowMessage(failure);
}

void ElReReadKindRow(const TGostBasePassportForm &Card)
{
    // Needs both an element, absent when the card was opened by ids, and the kind dataset still
    // open from the save; without either the call is skipped. The same dataset is passed for both
    // arguments.
    if (Card.Element && DM->cdsUchastki.Active())
        Card.Element->LoadPersonalInfo(DM->cdsUchastki, DM->cdsUchastki);
}

void SetUpElectricCard(TGostBasePassportForm &Card, const QString &Caption)
{
    Card.setWindowTitle(Caption);
    Card.ApplyBtn->setText(QStringLiteral("Применить"));
    // A default only: a card that wants another text assigns it after this call.
    Card.ApostropheText = QStringLiteral("Недопустимый символ (апостроф) в тексте!");
    Card.DopParamsPanel->setVisible(false);
}

// --- fuse ------------------------------------------------------------------------------------

TEl_Predohranitel_PasspForm::TEl_Predohranitel_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    // The fuse card has no tabs: its rows go straight into the main layout, below the name.
    SetUpElectricCard(*this, QStringLiteral("Предохранитель"));
    DBEdit1 = ElTextRow(MainLayout, "Марка");
    DBEdit2 = ElNumberRow(MainLayout, "Uн");
    DBEdit3 = ElNumberRow(MainLayout, "Iн");
    DBEdit4 = ElDateRow(MainLayout, "Дата установки");
    Prin = ElPrinRow(*this, MainLayout);
    DBMemo1 = ElMemoRow(MainLayout, "Примечание");
    // The false argument selects the kind row rather than the common one. Prin is missing from
    // these calls because the list writes its own column.
    Bind(DBEdit1, false, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit2, false, QStringLiteral("Unom"), TCardFieldKind::Float, QStringLiteral("Uн"));
    Bind(DBEdit3, false, QStringLiteral("Inom"), TCardFieldKind::Float, QStringLiteral("Iн"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- current transformer ---------------------------------------------------------------------

TEl_TransfI_PasspForm::TEl_TransfI_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    // The rows follow the order on the screen, not the numbers in the names: DBEdit5 (Innom)
    // stands between DBEdit2 (Ivnom) and DBEdit3 (Unom).
    SetUpElectricCard(*this, QStringLiteral("Трансформатор тока"));
    DBEdit1 = ElTextRow(MainLayout, "Марка");
    DBEdit2 = ElNumberRow(MainLayout, "Iвн, A");
    DBEdit5 = ElNumberRow(MainLayout, "Iнн, A");
    DBEdit3 = ElNumberRow(MainLayout, "Uн, кВ");
    DBEdit4 = ElDateRow(MainLayout, "Дата установки");
    DBEdit6 = ElDateRow(MainLayout, "Дата поверки");
    DBEdit7 = ElDateRow(MainLayout, "Дата следующей поверки");
    DBEdit8 = ElTextRow(MainLayout, "Исполнитель");
    Prin = ElPrinRow(*this, MainLayout);
    DBMemo1 = ElMemoRow(MainLayout, "Примечание");
    // Each control is bound by pointer, so rows can be reordered above without touching this
    // block; a new row needs an entry here to be loaded and saved.
    Bind(DBEdit1, false, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit2, false, QStringLiteral("Ivnom"), TCardFieldKind::Float, QStringLiteral("Iвн, A"));
    Bind(DBEdit5, false, QStringLiteral("Innom"), TCardFieldKind::Float, QStringLiteral("Iнн, A"));
    Bind(DBEdit3, false, QStringLiteral("Unom"), TCardFieldKind::Float, QStringLiteral("Uн, кВ"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit6, false, QStringLiteral("DatePoverka"), TCardFieldKind::Date, QStringLiteral("Дата поверки"));
    Bind(DBEdit7, false, QStringLiteral("DateNextPoverka"), TCardFieldKind::Date, QStringLiteral("Дата следующей поверки"));
    Bind(DBEdit8, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- metering device -------------------------------------------------------------------------

TEl_PriborUchet_PasspForm::TEl_PriborUchet_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Прибор учета"));
    // Type and place are reference lists in this card, each with its own book. They register as
    // parts, so no Bind call names Tip or PlaceSetup.
    Tip = ElListRow(*this, MainLayout, "Тип прибора", QStringLiteral("TsElectricPriborsForm"), "Tip");
    // The check box carries its own caption and is therefore added as a row without a label.
    IsASCUEDBCB = new QCheckBox(QStringLiteral("Подключен в АСКУЭ"), MainPanel);
    MainLayout->addRow(IsASCUEDBCB);
    UselDateSetupDBEdit = ElDateRow(MainLayout, "Дата установки");
    UselDateLastPoverkaEdit = ElDateRow(MainLayout, "Дата последней поверки");
    UselDateNextPoverkaEdit = ElDateRow(MainLayout, "Дата следующей поверки");
    Place = ElListRow(*this, MainLayout, "Место установки", QStringLiteral("TElectricPriborPlacesForm"), "PlaceSetup");
    UselExecutorEdit = ElTextRow(MainLayout, "Исполнитель");
    Prin = ElPrinRow(*this, MainLayout);
    DBMemo1 = ElMemoRow(MainLayout, "Примечание");
    Bind(IsASCUEDBCB, false, QStringLiteral("IsASCUE"), TCardFieldKind::Check, QStringLiteral("Подключен в АСКУЭ"));
    Bind(UselDateSetupDBEdit, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(UselDateLastPoverkaEdit, false, QStringLiteral("DatePoverka"), TCardFieldKind::Date, QStringLiteral("Дата последней поверки"));
    Bind(UselDateNextPoverkaEdit, false, QStringLiteral("DateNextPoverka"), TCardFieldKind::Date, QStringLiteral("Дата следующей поверки"));
    Bind(UselExecutorEdit, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- router ----------------------------------------------------------------------------------

TEl_Marshrutizator_PasspForm::TEl_Marshrutizator_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Маршрутизатор"));
    // Tip and PlaceSetup are plain text here, while the meter's card fills columns of the same
    // names from reference lists; the two cards' rows are not interchangeable.
    DBEdit1 = ElTextRow(MainLayout, "Тип");
    DBCheckBox1 = new QCheckBox(QStringLiteral("Включен"), MainPanel);
    MainLayout->addRow(DBCheckBox1);
    DBEdit2 = ElTextRow(MainLayout, "Место установки");
    DBEdit4 = ElDateRow(MainLayout, "Дата установки");
    Prin = ElPrinRow(*this, MainLayout);
    DBEdit3 = ElTextRow(MainLayout, "Исполнитель");
    DBMemo1 = ElMemoRow(MainLayout, "Примечание");
    Bind(DBEdit1, false, QStringLiteral("Tip"), TCardFieldKind::Text, QStringLiteral("Тип"));
    // The switch state is an ordinary bound field; the symbol changes only through UpdateElement
    // after a save.
    Bind(DBCheckBox1, false, QStringLiteral("IsSwitch"), TCardFieldKind::Check, QStringLiteral("Включен"));
    Bind(DBEdit2, false, QStringLiteral("PlaceSetup"), TCardFieldKind::Text, QStringLiteral("Место установки"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit3, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

void TEl_Marshrutizator_PasspForm::UpdateElement()
{
    // Reads the row just saved instead of copying the check box, so the element takes the stored
    // state.
    ElReReadKindRow(*this);
}
