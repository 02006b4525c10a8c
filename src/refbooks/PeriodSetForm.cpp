/*
 * Lists the laying periods in a grid and lets the user add, edit, delete and refresh them. Reading
 * and changing both go through CallUchZakladkaColors, whose mode selects the action: 1 lists, 2
 * updates, 3 creates and 4 deletes. After a change the grid is filled again from the server rather
 * than patched, with cdsDop as the shared dataset.
 */
#include "refbooks/PeriodSetForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/PeriodSetEditForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "refbooks/RefBooks.h"
#include "refbooks/RefColourSwatch.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// EditBtnClick reads the cells by position, 0 for the first year, 1 for the last and 2 for the
// colour, so the order here must not change alone.
const QVector<TRefColumn> &LayingPeriodColumns()
{
    static const QVector<TRefColumn> c{{QStringLiteral("Период (начало)"), 120, QStringLiteral("GodMin"), TRefColKind::Integer},
                                       {QStringLiteral("Период (конец)"), 120, QStringLiteral("GodMax"), TRefColKind::Integer},
                                       {QStringLiteral("Цвет"), 100, QStringLiteral("Color"), TRefColKind::Colour}};
    return c;
}
} // namespace

// Id and the two years are references passed on as VarRef, so callers need variables even where
// the values do not matter. SaveData takes a false answer as an overlap with an existing period.
bool CallUchZakladkaColors(int &Id, int &GodMin, int &GodMax, int Color, int Mode)
{
    DM->cdsDop.Close();
    return DM->AppServer(QStringLiteral("UchZakladkaColors"), {VarRef(Id), VarRef(GodMin), VarRef(GodMax), Color, VarRef(Mode)}).toBool();
}

TPeriodSetForm::TPeriodSetForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TPeriodSetForm"));
    setWindowTitle(QStringLiteral("Настройки периодов"));
    VirtualTree = new TTreeGrid(this);
    VirtualTree->setObjectName(QStringLiteral("VirtualTree"));
    SetUpRefBookGrid(VirtualTree, LayingPeriodColumns());
    const auto glyph = [this](QStyle::StandardPixmap Icon, const QString &Hint, const char *Name) {
        auto *b = new QPushButton(style()->standardIcon(Icon), QString(), this);
        b->setToolTip(Hint);
        b->setObjectName(QString::fromLatin1(Name));
        // Without this, Enter in the dialog could press one of the buttons, as QDialog makes push
        // buttons auto-default.
        b->setAutoDefault(false);
        return b;
    };
    AddBtn = glyph(QStyle::SP_FileIcon, QStringLiteral("Добавить новую запись"), "AddBtn");
    EditBtn = glyph(QStyle::SP_FileDialogDetailedView, QStringLiteral("Редактировать текущую запись"), "EditBtn");
    DelBtn = glyph(QStyle::SP_TrashIcon, QStringLiteral("Удалить текущую запись"), "DelBtn");
    SpRefreshSB = glyph(QStyle::SP_BrowserReload, QStringLiteral("Обновить содержимое таблицы"), "SpRefreshSB");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn, SpRefreshSB})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(VirtualTree, 1);
    lay->addLayout(buttons);
    resize(400, 420);
    // Runs each handler inside RunShowingErrors, so the handlers themselves need no error handling
    // of their own.
    const auto wire = [this](QPushButton *b, void (TPeriodSetForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(AddBtn, &TPeriodSetForm::AddBtnClick);
    wire(EditBtn, &TPeriodSetForm::EditBtnClick);
    wire(DelBtn, &TPeriodSetForm::DelBtnClick);
    wire(SpRefreshSB, &TPeriodSetForm::FillGrid);
    // The double click acts on the focused row and not on the hit it is given.
    VirtualTree->OnDblClick = [this](const TTreeHitInfo &) { RunShowingErrors([this] { EditBtnClick(); }); };
    // Any access type other than 2 leaves the list readable: only the three changing buttons are
    // disabled, while refresh stays available.
    const bool acc = GetAccType(QStringLiteral("Spravochnik_Periods"), 0) == 2;
    for (QPushButton *b : {AddBtn, EditBtn, DelBtn})
        b->setEnabled(acc);
}

void TPeriodSetForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The grid is loaded on the first show only; later the refresh button or a change fills it.
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

void TPeriodSetForm::FormShow()
{
    FillGrid();
}

void TPeriodSetForm::FillGrid()
{
    // The grid fill is given the server call as a callback. The zeros are mere placeholders for
    // the listing mode, and the dataset named here must be the one CallUchZakladkaColors closes.
    FillRefBookGrid(VirtualTree, LayingPeriodColumns(), DM->cdsDop, [] {
        int id = 0, from = 0, to = 0;
        CallUchZakladkaColors(id, from, to, 0, 1);
    });
}

void TPeriodSetForm::AddBtnClick()
{
    if (!AddBtn->isEnabled())
        return;
    TPeriodSetEditForm d(this);
    d.setWindowTitle(QStringLiteral("Период - создание"));
    // The dialog starts with Id 0, which makes SaveData create a record. The grid must be refilled
    // before the search, since the new row does not exist in it until then.
    if (d.exec() == QDialog::Accepted) {
        FillGrid();
        if (TTreeNode *n = VirtualTree->FindById(d.Id))
            VirtualTree->SetFocusedNode(n);
    }
}

void TPeriodSetForm::EditBtnClick()
{
    TTreeNode *n = VirtualTree->FocusedNode();
    // The button state is checked here too because a double click reaches this method without the
    // button, and would otherwise get past the access rule.
    if (!n || !EditBtn->isEnabled())
        return;
    // Filled from the row: no read from the server.
    TPeriodSetEditForm d(this);
    d.setWindowTitle(QStringLiteral("Период - редактирование"));
    d.PeriodFirstEdit->setText(QString::number(n->Value(0).toInt()));
    d.PeriodLastEdit->setText(QString::number(n->Value(1).toInt()));
    d.ColorShape->SetColour(n->Value(2).toInt());
    // A nonzero Id makes the dialog update this record instead of creating another.
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillGrid();
}

void TPeriodSetForm::DelBtnClick()
{
    TTreeNode *n = VirtualTree->FocusedNode();
    if (!n || !DelBtn->isEnabled())
        return;
    // The id is copied from the node before the question is asked, so the deletion no longer
    // depends on the node; the two years are placeholders.
    int id = n->Id, from = 0, to = 0;
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    CallUchZakladkaColors(id, from, to, 0, 4);
    FillGrid();
}
