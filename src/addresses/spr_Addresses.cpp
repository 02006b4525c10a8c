/*
 * Builds and drives a dialog that browses addresses: the left panel holds the address levels and
 * the street box, the right one the houses of the chosen street. The first show hands the street
 * box to the address frame and loads the starting address; picking a street then refills the house
 * grid, whose Tag property keeps the id of the street listed. In pick mode the choice leaves
 * through ItemID and ItemCap together with the result mrYes. The pick mode and ItemID have to be
 * set before the first show, because the loading depends on both.
 */
#include "addresses/spr_Addresses.h"
#include "addresses/AddressRows.h"
#include "addresses/AddressesFrameUnit.h"
#include "addresses/EditHouse.h"
#include "addresses/FIAS_Import.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *StreetButton(QWidget *owner, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(owner);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QPushButton *Button(QWidget *owner, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, owner);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused auto-default
    // button is clicked by Enter. Switched off, a button reacts to the mouse and Space.
    b->setAutoDefault(false);
    return b;
}

// Width in pixels of the left panel once the houses are hidden for a street pick.
constexpr int kLeftWidth = 274;

} // namespace

// The address is loaded by showEvent and not here, so a caller can still set the pick mode and
// ItemID after construction.
TNewAddressesForm::TNewAddressesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewAddressesForm"));
    setWindowTitle(QStringLiteral("Адресный справочник"));
    setMinimumHeight(310);
    auto *h = new QHBoxLayout(this);

    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto *left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    AddressesFrame = new TAddressesFrame(LeftPanel);
    left->addWidget(AddressesFrame);
    auto *streetRow = new QHBoxLayout;
    auto *streetLabel = new QLabel(QStringLiteral("Улица"), LeftPanel);
    StreetsCB = new QComboBox(LeftPanel);
    StreetsCB->setObjectName(QStringLiteral("StreetsCB"));
    StreetsCB->setMinimumWidth(180);
    streetLabel->setBuddy(StreetsCB);
    StreetBtnsPanel = new QWidget(LeftPanel);
    StreetBtnsPanel->setObjectName(QStringLiteral("StreetBtnsPanel"));
    auto *sb = new QHBoxLayout(StreetBtnsPanel);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->setSpacing(0);
    AddStreetBtn = StreetButton(StreetBtnsPanel, "AddStreetBtn", QStringLiteral("+"), QStringLiteral("Добавить"));
    EditStreetBtn = StreetButton(StreetBtnsPanel, "EditStreetBtn", QStringLiteral("…"), QStringLiteral("Редактировать"));
    DelStreetBtn = StreetButton(StreetBtnsPanel, "DelStreetBtn", QStringLiteral("−"), QStringLiteral("Удалить"));
    sb->addWidget(AddStreetBtn);
    sb->addWidget(EditStreetBtn);
    sb->addWidget(DelStreetBtn);
    streetRow->addWidget(streetLabel);
    streetRow->addWidget(StreetsCB, 1);
    streetRow->addWidget(StreetBtnsPanel);
    left->addLayout(streetRow);
    auto *bottom = new QHBoxLayout;
    GetBtn = Button(LeftPanel, "GetBtn", QStringLiteral("Выбрать"));
    // Hidden until SetGetItemType gets a value above 0. Double clicks and Ctrl+Enter test this
    // button's visibility to tell whether the dialog is a picker.
    GetBtn->hide();
    FIASImportBtn = Button(LeftPanel, "FIASImportBtn", QStringLiteral("Импорт из ФИАС"));
    bottom->addWidget(GetBtn);
    bottom->addStretch();
    bottom->addWidget(FIASImportBtn);
    left->addLayout(bottom);
    left->addStretch();
    h->addWidget(LeftPanel);

    HousesGB = new QGroupBox(QStringLiteral("Дома"), this);
    HousesGB->setObjectName(QStringLiteral("HousesGB"));
    auto *hv = new QVBoxLayout(HousesGB);
    auto *search = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("Поиск"), HousesGB);
    SearchEdit = new QLineEdit(HousesGB);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    searchLabel->setBuddy(SearchEdit);
    SearchBtn = new QToolButton(HousesGB);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setText(QStringLiteral("Найти"));
    SearchBtn->setToolTip(QStringLiteral("Поиск адреса по номеру дома"));
    search->addWidget(searchLabel);
    search->addWidget(SearchEdit, 1);
    search->addWidget(SearchBtn);
    hv->addLayout(search);
    HousesVST = new TTreeGrid(HousesGB);
    HousesVST->setObjectName(QStringLiteral("HousesVST"));
    HousesVST->SetColumns({{QStringLiteral("Номер дома"), 80}, {QStringLiteral("Корпус"), 70}, {QStringLiteral("Строение"), 70},
                           {QStringLiteral("Индекс"), 80}});
    // 0 stands for no street listed; LoadHouses replaces it with the street's id.
    HousesVST->setProperty("Tag", 0);
    // Sorting goes through HeaderClick, connected to the header below, so the grid's own header
    // sorting stays off.
    HousesVST->HeaderSorting = false;
    HousesVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int column) {
        return CompareStrValues(HousesVST->Text(a, column), HousesVST->Text(b, column));
    };
    HousesVST->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &style) { style.TextColor = Qt::black; };
    hv->addWidget(HousesVST, 1);
    HouseBtnsPanel = new QWidget(HousesGB);
    HouseBtnsPanel->setObjectName(QStringLiteral("HouseBtnsPanel"));
    auto *hb = new QHBoxLayout(HouseBtnsPanel);
    hb->setContentsMargins(0, 0, 0, 0);
    AddBtn = Button(HouseBtnsPanel, "AddBtn", QStringLiteral("Добавить"));
    EditBtn = Button(HouseBtnsPanel, "EditBtn", QStringLiteral("Редактировать"));
    DelBtn = Button(HouseBtnsPanel, "DelBtn", QStringLiteral("Удалить"));
    hb->addWidget(AddBtn);
    hb->addWidget(EditBtn);
    hb->addWidget(DelBtn);
    hb->addStretch();
    hv->addWidget(HouseBtnsPanel);
    h->addWidget(HousesGB, 1);
    resize(611, 310);

    // Turns a member function into a slot that runs through RunShowingErrors. The inner lambda
    // copies this and f, so the connections stay valid after the local run is gone.
    const auto run = [this](void (TNewAddressesForm::*f)()) { return [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); }; };
    // The activated signal comes only from a choice by the user. Code that changes the current
    // street does not reach StreetsCBChange through this connection.
    connect(StreetsCB, &QComboBox::activated, this, run(&TNewAddressesForm::StreetsCBChange));
    connect(AddStreetBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { AddressesFrame->AddNewItem(StreetsCB, 7); }); });
    connect(EditStreetBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { AddressesFrame->EditItem(StreetsCB, 7); }); });
    connect(DelStreetBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { AddressesFrame->DeleteItem(StreetsCB); }); });
    connect(AddBtn, &QPushButton::clicked, this, run(&TNewAddressesForm::AddBtnClick));
    connect(EditBtn, &QPushButton::clicked, this, run(&TNewAddressesForm::EditBtnClick));
    connect(DelBtn, &QPushButton::clicked, this, run(&TNewAddressesForm::DelBtnClick));
    connect(SearchBtn, &QToolButton::clicked, this, run(&TNewAddressesForm::SearchBtnClick));
    connect(SearchEdit, &QLineEdit::returnPressed, this, run(&TNewAddressesForm::SearchBtnClick));
    connect(GetBtn, &QPushButton::clicked, this, run(&TNewAddressesForm::GetBtnClick));
    connect(FIASImportBtn, &QPushButton::clicked, this, run(&TNewAddressesForm::FIASImportBtnClick));
    connect(HousesVST->header(), &QHeaderView::sectionClicked, this, [this](int c) { HeaderClick(c); });
    // Picking comes before editing. With both the pick button and the house buttons hidden, as for
    // a reader without full access outside pick mode, a double click does nothing.
    HousesVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (!hit.Node)
            return;
        if (GetBtn->isVisible())
            RunShowingErrors([this] { GetBtnClick(); });
        else if (HouseBtnsPanel->isVisible())
            RunShowingErrors([this] { EditBtnClick(); });
    };
}

// Value 1 picks a house, 2 a street, 0 leaves a plain address book. What is hidden here is not
// shown again by a later call, so the mode is to be set once, before the first show.
void TNewAddressesForm::SetGetItemType(int Value)
{
    fGetItemType = Value;
    GetBtn->setVisible(Value > 0);
    if (Value > 0)
        FIASImportBtn->hide();
    if (Value == 2) {
        HousesGB->hide();
        // The order matters: with the houses hidden and the left panel fixed, adjustSize shrinks
        // the window to what remains, and that width is then frozen so that only the height can
        // change.
        LeftPanel->setFixedWidth(kLeftWidth);
        adjustSize();
        setFixedWidth(width());
    }
}

void TNewAddressesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again after each hide, but centring and loading belong to the first show
    // only.
    if (fShown)
        return;
    fShown = true;
    CenterOnScreen(this);
    // The frame needs its street box before LoadAddress calls Fill on it.
    AddressesFrame->StreetsCB = StreetsCB;
    RunShowingErrors([this] { LoadAddress(); });
    // The panel is still visible here only if LoadAddress found full access, so the focus goes to
    // the streets only for users who can edit them.
    if (StreetBtnsPanel->isVisible())
        StreetsCB->setFocus();
}

void TNewAddressesForm::LoadAddress()
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // The picked item's address is read only in pick mode with a valid id. ItemID 15 with mode 1
    // asks for Addresses 15, 4 and with mode 2 for 15, 5; the default ItemID of -1 falls back to
    // the active object.
    if (ItemID < 1 || (fGetItemType != 1 && fGetItemType != 2)) {
        // Without an object manager the id is 0. VarRef needs a variable to refer to, hence the
        // local.
        int object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
        DM->AppServer(QStringLiteral("DB_Objects"), {VarRef(object), 0, 0, 0, QString(), QString(), true, 3});
    } else {
        DM->AppServer(QStringLiteral("Addresses"), {ItemID, fGetItemType == 1 ? 4 : 5});
    }
    ds.Open();
    // An answer without records gives an empty text, and the frame is filled with that as well.
    const QString params = ds.RecordCount() > 0 ? ds.FieldByName(QStringLiteral("AddrParams")).AsString() : QString();
    ds.Close();
    AddressesFrame->Fill(params);
    // Any level other than 2 is read-only: the editing and import buttons go, while the pick
    // button stays usable. This runs after each load, so the import button cannot come back
    // through a reload.
    if (GetAccType(QStringLiteral("Dat_Addresses")) != 2) {
        StreetBtnsPanel->hide();
        StreetsCB->setMinimumWidth(256);
        HouseBtnsPanel->hide();
        FIASImportBtn->hide();
    }
}

void TNewAddressesForm::LoadHouses(int StreetId)
{
    HousesVST->BeginUpdate();
    HousesVST->Clear();
    // Set for an id of 0 too, so the Tag never names a street whose houses have just been cleared.
    HousesVST->setProperty("Tag", StreetId);
    if (StreetId > 0) {
        TClientDataSet &ds = OpenAddresses(StreetId, 3);
        // The fields are looked up once, before the loop, and give the values of the record the
        // data set stands on.
        TField &id = ds.FieldByName(QStringLiteral("Id"));
        TField *cols[] = {&ds.FieldByName(QStringLiteral("Number")), &ds.FieldByName(QStringLiteral("Block")),
                          &ds.FieldByName(QStringLiteral("Structure")), &ds.FieldByName(QStringLiteral("PostalCode"))};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TTreeNode *n = HousesVST->AddChild(nullptr, id.AsInteger());
            for (int c = 0; c < 4; ++c)
                HousesVST->SetValue(n, c, cols[c]->AsString());
        }
        ds.Close();
    }
    HousesVST->EndUpdate();
}

void TNewAddressesForm::StreetsCBChange()
{
    // No current entry turns into id 0, which empties the house list.
    LoadHouses(StreetsCB->currentIndex() < 0 ? 0 : TAddressesFrame::SelectedId(StreetsCB));
}

void TNewAddressesForm::AddBtnClick()
{
    // Entry 0 counts as no street, just like -1; GetBtnClick applies the same rule.
    if (StreetsCB->currentIndex() < 1) {
        ShowMessage(QStringLiteral("Не выбрана улица!"));
        return;
    }
    TAddHouseForm f(this);
    // Id 0 asks for a new house, while EditBtnClick passes the id of the focused row. Both hand
    // over the grid itself.
    f.Id = 0;
    f.VST = HousesVST;
    f.exec();
}

void TNewAddressesForm::EditBtnClick()
{
    TTreeNode *n = HousesVST->FocusedNode();
    if (!n)
        return;
    TAddHouseForm f(this);
    f.Id = n->Id;
    f.VST = HousesVST;
    f.exec();
}

void TNewAddressesForm::DelBtnClick()
{
    TTreeNode *n = HousesVST->FocusedNode();
    // The row is tested first, so the question is not asked when nothing is focused.
    if (!n || !ShowRequest(QStringLiteral("Удалить текущий элемент в списке?"), true, true))
        return;
    if (AddressDeletionRefused(n->Id, 23)) {
        ShowMessage(QStringLiteral("Присутствуют строения с текущим адресом\nУдаление запрещено!"));
        return;
    }
    // Reached only when the deletion was not refused, so a house still in use stays in the list.
    HousesVST->DeleteNode(n);
}

// Looks for a whole house number, ignoring case, from the row after the focused one and without
// wrapping round. With row 2 of 0 to 4 focused it tests rows 3 and 4, so repeated searches step
// through houses that share a number but differ in block. No match leaves the focus where it was.
void TNewAddressesForm::SearchBtnClick()
{
    const QVector<TTreeNode *> nodes = HousesVST->Nodes();
    if (nodes.isEmpty())
        return;
    TTreeNode *focused = HousesVST->FocusedNode();
    int from = 0;
    if (focused) {
        // A focused node missing from the list gives -1, and adding 1 makes the search start at
        // the top.
        from = int(nodes.indexOf(focused)) + 1;
        if (from >= nodes.size())
            return;
    }
    const QString wanted = SearchEdit->text().toUpper();
    for (int i = from; i < nodes.size(); ++i)
        if (HousesVST->Text(nodes[i], 0).toUpper() == wanted) {
            HousesVST->SetFocusedNode(nodes[i]);
            return;
        }
}

void TNewAddressesForm::HeaderClick(int Column)
{
    // The direction flips on each click, whichever column is hit; as it starts ascending, the
    // first click sorts descending.
    fSortDirection = fSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    HousesVST->SortTree(Column, fSortDirection);
}

void TNewAddressesForm::GetBtnClick()
{
    if (fGetItemType == 1) {
        TTreeNode *n = HousesVST->FocusedNode();
        if (!n) {
            ShowMessage(QStringLiteral("Не выбран номер дома!"));
            return;
        }
        ItemID = n->Id;
        // A house pick returns only the id; a caption left from before must not pass for its name.
        ItemCap.clear();
    } else if (fGetItemType == 2) {
        if (StreetsCB->currentIndex() <= 0) {
            ShowMessage(QStringLiteral("Не выбрана улица!"));
            return;
        }
        ItemID = TAddressesFrame::SelectedId(StreetsCB);
        ItemCap = StreetsCB->currentText();
    } else {
        return;
    }
    // Both modes remember the street, with -1 for none.
    ParamSet.Tables.LastStreet = StreetsCB->currentIndex() < 0 ? -1 : TAddressesFrame::SelectedId(StreetsCB);
    // The result is 6 and not QDialog::Accepted, so callers have to compare with mrYes.
    done(mrYes);
}

void TNewAddressesForm::FIASImportBtnClick()
{
    {
        // The inner block destroys the import form before the address is read again. The reload
        // ignores how the form was closed.
        TFIAS_ImportForm f(this);
        f.exec();
    }
    LoadAddress();
}

// Enter is swallowed so that it does not reach QDialog, which would press a default button. The
// search field emits returnPressed before the key arrives here, so searching by Enter still works;
// other keys, Escape among them, keep their usual effect.
void TNewAddressesForm::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::ControlModifier && GetBtn->isVisible()) {
        RunShowingErrors([this] { GetBtnClick(); });
        return;
    }
    if (enter)
        return;
    QDialog::keyPressEvent(event);
}
