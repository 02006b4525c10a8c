/*
 * Builds the four address level boxes with their buttons and keeps them in step: a choice in one
 * box empties those that depend on it and loads the children of the chosen element. Loaders only
 * append, so a box must be reset before it is loaded. Setting an index in code does not start the
 * cascade; it runs from the activated signal, from FireChange or from a direct call. Fill drives
 * the same steps from stored parameters, from the region down, and GetParams turns the selections
 * back into text. StreetsCB belongs to the embedding window and may be null.
 */
#include "addresses/AddressesFrameUnit.h"
#include "addresses/AddressRows.h"
#include "addresses/EditAddrItem.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schemcore/ModelMessages.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>

namespace {

QToolButton *LevelButton(QWidget *owner, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(owner);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TAddressesFrame::TAddressesFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AddressesFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    LevelsBox = new QGroupBox(QStringLiteral("Адресные уровни"), this);
    outer->addWidget(LevelsBox);
    auto *grid = new QGridLayout(LevelsBox);
    BtnsPanel = new QWidget(LevelsBox);
    BtnsPanel->setObjectName(QStringLiteral("BtnsPanel"));
    auto *btnGrid = new QGridLayout(BtnsPanel);
    btnGrid->setContentsMargins(0, 0, 0, 0);
    btnGrid->setSpacing(0);
    // The table holds addresses of the frame's members, so one loop can create the widgets and
    // store them in their named fields. The level is the number handed to the add and edit
    // actions.
    struct Level
    {
        const char *name;
        const char *caption;
        QComboBox **box;
        QToolButton **add, **edit, **del;
        int level;
    };
    const Level levels[] = {
        {"Region", "Регион", &RegionCB, &AddRegionBtn, &EditRegionBtn, &DelRegionBtn, 1},
        {"Area", "Район", &AreaCB, &AddAreaBtn, &EditAreaBtn, &DelAreaBtn, 3},
        {"City", "Город", &CityCB, &AddCityBtn, &EditCityBtn, &DelCityBtn, 4},
        {"Village", "Населенный пункт", &VillageCB, &AddVillageBtn, &EditVillageBtn, &DelVillageBtn, 6},
    };
    int row = 0;
    for (const Level &l : levels) {
        const QString name = QString::fromLatin1(l.name);
        auto *label = new QLabel(QString::fromUtf8(l.caption), LevelsBox);
        auto *box = new QComboBox(LevelsBox);
        box->setObjectName(name + QStringLiteral("CB"));
        box->setMinimumWidth(220);
        label->setBuddy(box);
        *l.box = box;
        *l.add = LevelButton(BtnsPanel, QStringLiteral("Add") + name + QStringLiteral("Btn"), QStringLiteral("+"), QStringLiteral("Добавить"));
        *l.edit = LevelButton(BtnsPanel, QStringLiteral("Edit") + name + QStringLiteral("Btn"), QStringLiteral("…"), QStringLiteral("Редактировать"));
        *l.del = LevelButton(BtnsPanel, QStringLiteral("Del") + name + QStringLiteral("Btn"), QStringLiteral("−"), QStringLiteral("Удалить"));
        btnGrid->addWidget(*l.add, row, 0);
        btnGrid->addWidget(*l.edit, row, 1);
        btnGrid->addWidget(*l.del, row, 2);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        // Copied to a local so that the lambdas capture a value: the table and l are gone when a
        // button is clicked.
        const int level = l.level;
        connect(*l.add, &QToolButton::clicked, this, [this, box, level] { RunShowingErrors([&] { AddNewItem(box, level); }); });
        connect(*l.edit, &QToolButton::clicked, this, [this, box, level] { RunShowingErrors([&] { EditItem(box, level); }); });
        connect(*l.del, &QToolButton::clicked, this, [this, box] { RunShowingErrors([&] { DeleteItem(box); }); });
        ResetBox(box);
        ++row;
    }
    // After the loop row is 4, so the button panel spans all the box rows.
    grid->addWidget(BtnsPanel, 0, 2, row, 1, Qt::AlignTop);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so code can
    // fill and position the boxes without setting off the cascade.
    connect(RegionCB, &QComboBox::activated, this, [this] { RunShowingErrors([this] { RegionCBChange(); }); });
    connect(AreaCB, &QComboBox::activated, this, [this] { RunShowingErrors([this] { AreaCBChange(); }); });
    connect(CityCB, &QComboBox::activated, this, [this] { RunShowingErrors([this] { CityCBChange(); }); });
    connect(VillageCB, &QComboBox::activated, this, [this] { RunShowingErrors([this] { VillageCBChange(); }); });
}

// --- Boxes --------------------------------------------------------------------------------------

void TAddressesFrame::ResetBox(QComboBox *Box)
{
    Box->clear();
    Box->addItem(QStringLiteral("-"), 0);
    Box->setCurrentIndex(0);
    // Tag 0 means no parent. Whoever loads the box must set the parent after the reset, or
    // AddNewItem refuses to add to it.
    Box->setProperty("Tag", 0);
    UpdateBoxColor(Box);
}

void TAddressesFrame::UpdateBoxColor(QComboBox *Box)
{
    QPalette pal = Box->palette();
    // Fewer than two items means that there is at most the "-" entry, so nothing can be chosen.
    // Both the Base and Button roles are set because a style may paint a box without an edit field
    // like a button.
    const QColor c = Box->count() < 2 ? EmptyBoxColor() : QApplication::palette().color(QPalette::Base);
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Button, Box->count() < 2 ? c : QApplication::palette().color(QPalette::Button));
    Box->setPalette(pal);
}

int TAddressesFrame::FindItemIndex(QComboBox *Box, int Id)
{
    if (Id == 0)
        return 0;
    for (int i = 0; i < Box->count(); ++i)
        if (Box->itemData(i).toInt() == Id)
            return i;
    // An id missing from the list falls back to "-", so a stored address naming an element that is
    // not loaded shows that level as not chosen.
    return 0;
}

int TAddressesFrame::SelectedId(const QComboBox *Box)
{
    // A box with no current item has index -1 and gives 0, the same as "-". GetParams checks for
    // -1 itself to tell the two apart.
    return Box->currentIndex() < 0 ? 0 : Box->currentData().toInt();
}

void TAddressesFrame::AppendItem(QComboBox *Box, int Id, const QString &Caption, const QString &TypeCaption)
{
    Box->addItem(Caption + QLatin1Char(' ') + TypeCaption, Id);
}

void TAddressesFrame::FireChange(QComboBox *Box)
{
    // Qt stays silent when an index is set in code, so the signal is emitted by hand to reach the
    // handlers of the frame and of the embedding window.
    emit Box->activated(Box->currentIndex());
}

void TAddressesFrame::LoadRegions()
{
    // Regions have no parent, so their Tag stays 0 and AddNewItem exempts level 1 from its check.
    // The box is not cleared here; Fill resets it first, or the regions would be listed twice.
    RegionCB->setProperty("Tag", 0);
    TClientDataSet &ds = OpenAddresses(0, 1);
    TField &id = ds.FieldByName(QStringLiteral("Id"));
    TField &cap = ds.FieldByName(QStringLiteral("Caption"));
    TField &type = ds.FieldByName(QStringLiteral("TypeCaption"));
    for (ds.First(); !ds.Eof(); ds.Next())
        AppendItem(RegionCB, id.AsInteger(), cap.AsString(), type.AsString());
    ds.Close();
    RegionCB->setCurrentIndex(0);
    UpdateBoxColor(RegionCB);
}

void TAddressesFrame::LoadChildren(int ParentId)
{
    ForEachAddrChild(ParentId, [this](int Id, int Level, const QString &Caption, const QString &Type) {
        // Levels 6 and 65 share the village box. Any other level, streets (7) among them, gives
        // null and is skipped.
        QComboBox *box = Level == 3 ? AreaCB : Level == 4 ? CityCB : Level == 6 || Level == 65 ? VillageCB : nullptr;
        if (box)
            AppendItem(box, Id, Caption, Type);
    });
    UpdateBoxColor(AreaCB);
    UpdateBoxColor(CityCB);
    UpdateBoxColor(VillageCB);
}

void TAddressesFrame::LoadVillagesAndStreets(int ParentId, bool ClearVillages)
{
    // StreetsCB is used without a check, so callers test it first. ClearVillages is true for a
    // city, whose villages replace the list, and false for a village, whose own box must keep its
    // list and choice. A ParentId of 0 loads nothing and leaves the street box with "-".
    ResetBox(StreetsCB);
    if (ClearVillages)
        ResetBox(VillageCB);
    StreetsCB->setProperty("Tag", ParentId);
    if (ParentId > 0)
        ForEachAddrChild(ParentId, [this](int Id, int Level, const QString &Caption, const QString &Type) {
            if (Level == 6 || Level == 65)
                AppendItem(VillageCB, Id, Caption, Type);
            else if (Level == 7)
                AppendItem(StreetsCB, Id, Caption, Type);
        });
    UpdateBoxColor(VillageCB);
    UpdateBoxColor(StreetsCB);
    // Fired last, when the list and Tag are final, so that listeners see the finished street box.
    FireChange(StreetsCB);
}

void TAddressesFrame::ResetStreets()
{
    if (!StreetsCB)
        return;
    ResetBox(StreetsCB);
    FireChange(StreetsCB);
}

// --- Cascade ------------------------------------------------------------------------------------

void TAddressesFrame::SelectRegion(int Index)
{
    // All lower boxes are emptied before the new region is set, because LoadChildren only adds
    // items. With index 0 they stay at "-" and without a parent.
    ResetBox(AreaCB);
    ResetBox(CityCB);
    ResetBox(VillageCB);
    ResetStreets();
    RegionCB->setCurrentIndex(Index);
    if (Index > 0) {
        const int id = SelectedId(RegionCB);
        LoadChildren(id);
        // Set only after the resets above, which put Tag back to 0.
        for (QComboBox *b : {AreaCB, CityCB, VillageCB})
            b->setProperty("Tag", id);
    }
}

void TAddressesFrame::SelectArea(int Index)
{
    // AreaCB itself is not reset, since its list holds the district being chosen.
    ResetBox(CityCB);
    ResetBox(VillageCB);
    // Reset leaves the boxes without a parent: the region's stays theirs until a district is chosen.
    for (QComboBox *b : {CityCB, VillageCB})
        b->setProperty("Tag", SelectedId(RegionCB));
    ResetStreets();
    AreaCB->setCurrentIndex(Index);
    if (Index > 0) {
        const int id = SelectedId(AreaCB);
        LoadChildren(id);
        for (QComboBox *b : {CityCB, VillageCB})
            b->setProperty("Tag", id);
    }
}

void TAddressesFrame::RegionCBChange() { SelectRegion(RegionCB->currentIndex()); }

void TAddressesFrame::AreaCBChange() { SelectArea(AreaCB->currentIndex()); }

void TAddressesFrame::CityCBChange()
{
    // A newly chosen city drops the earlier village choice. This matters most without a street
    // box, where the village list is not reloaded and would keep its selection.
    if (CityCB->currentIndex() > 0)
        VillageCB->setCurrentIndex(0);
    if (StreetsCB)
        LoadVillagesAndStreets(SelectedId(CityCB), true);
}

void TAddressesFrame::VillageCBChange()
{
    if (StreetsCB)
        LoadVillagesAndStreets(SelectedId(VillageCB), false);
}

// --- Parameters text ----------------------------------------------------------------------------

void TAddressesFrame::Fill(const QString &Params)
{
    ResetBox(RegionCB);
    LoadRegions();
    ResetBox(AreaCB);
    ResetBox(CityCB);
    ResetBox(VillageCB);
    if (StreetsCB)
        ResetBox(StreetsCB);
    // Blank text is a valid empty address and gives no message; the boxes are already at "-" from
    // the resets above.
    if (!Params.trimmed().isEmpty()) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(Params.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            AddMessageLine(QStringLiteral("Адрес не прочитан: параметры адреса не являются объектом JSON: %1").arg(Params.left(200)));
        } else {
            const QJsonObject o = doc.object();
            // A missing member or one that is not a number reads as 0, which FindItemIndex maps to
            // "-".
            auto member = [&o](const char *name) { return o.value(QLatin1String(name)).toInt(); };
            // The order is from the top down, because each step loads the list the next one
            // searches. For {"Region":2,"Area":14,"Village":31}, region 2 loads its districts,
            // district 14 loads its villages, and only then can 31 be found.
            SelectRegion(FindItemIndex(RegionCB, member("Region")));
            // The test for zero is needed: SelectArea(0) would empty the city and village boxes
            // just loaded with the region's own children.
            if (member("Area") > 0)
                SelectArea(FindItemIndex(AreaCB, member("Area")));
            if (member("City") > 0) {
                CityCB->setCurrentIndex(FindItemIndex(CityCB, member("City")));
                CityCBChange();
            }
            // Must follow CityCBChange, which clears the village choice and may reload the list.
            VillageCB->setCurrentIndex(FindItemIndex(VillageCB, member("Village")));
            if (member("Village") > 0)
                VillageCBChange();
            if (member("Street") > 0 && StreetsCB) {
                // Comes last, because both the city and the village step reload the streets and
                // would lose this choice.
                StreetsCB->setCurrentIndex(FindItemIndex(StreetsCB, member("Street")));
                FireChange(StreetsCB);
            }
        }
    }
    ShowButtonsByAccess();
}

QString TAddressesFrame::GetParams() const
{
    // No current item gives an empty text, while "-" is written as 0. With only region 2 chosen,
    // the result has Region 2 and zeros for the other three. The street is not included.
    for (const QComboBox *b : {RegionCB, AreaCB, CityCB, VillageCB})
        if (b->currentIndex() < 0)
            return {};
    const QJsonObject o{{QStringLiteral("Region"), SelectedId(RegionCB)},
                        {QStringLiteral("Area"), SelectedId(AreaCB)},
                        {QStringLiteral("City"), SelectedId(CityCB)},
                        {QStringLiteral("Village"), SelectedId(VillageCB)}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TAddressesFrame::ShowButtonsByAccess()
{
    // The panel holds the buttons of all four levels, so they appear or vanish together; any
    // access value but 2 hides them.
    BtnsPanel->setVisible(GetAccType(QStringLiteral("Dat_Addresses")) == 2);
}

// --- Elements -----------------------------------------------------------------------------------

void TAddressesFrame::AddNewItem(QComboBox *CB, int Level)
{
    // An element below the region needs its parent: without one no box would ever list it.
    if (Level != 1 && CB->property("Tag").toInt() <= 0) {
        ShowMessage(Level == 7 ? QStringLiteral("Не выбран город или населенный пункт улицы!")
                               : QStringLiteral("Не выбран вышестоящий адресный элемент!"));
        return;
    }
    TAddrItemForm f(window());
    f.Id = 0;
    f.ItemsCB = CB;
    f.SetLevel(quint8(Level));
    f.exec();
}

void TAddressesFrame::EditItem(QComboBox *CB, int Level)
{
    // Index 0 is "-" and -1 is no item, so neither has an element to edit.
    if (CB->currentIndex() <= 0)
        return;
    TAddrItemForm f(window());
    f.Id = SelectedId(CB);
    f.ItemsCB = CB;
    f.SetLevel(quint8(Level));
    f.exec();
}

void TAddressesFrame::DeleteItem(QComboBox *CB)
{
    // The index is tested first, so the question is not asked when there is nothing to delete.
    if (CB->currentIndex() <= 0 || !ShowRequest(QStringLiteral("Удалить текущий элемент в списке?"), true, true))
        return;
    // This call is the deletion itself and not just a check: if it is not refused, the element is
    // gone on the server and the box has to follow.
    if (AddressDeletionRefused(SelectedId(CB), 13)) {
        ShowMessage(QStringLiteral("Присутствуют строения, зависящие от адресного элемента.\nУдаление запрещено!"));
        return;
    }
    CB->removeItem(CB->currentIndex());
    // After a removal Qt may make a neighbouring item current, so "-" is set explicitly.
    // FireChange then runs the cascade: a deleted region, for example, empties the three boxes
    // below it.
    CB->setCurrentIndex(0);
    UpdateBoxColor(CB);
    FireChange(CB);
}
