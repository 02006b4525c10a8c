/*
 * Shows heat-exchange devices in one grid and the value rows of the focused device in another,
 * both served by the TeploPribor method. Its mode picks the operation: 1 lists devices, 11 lists
 * the values of a device, 5 deletes a device and 15 deletes a value. Focus moving in the upper
 * grid stores the device's id in ValuesTag, which the value operations then use. Changes are not
 * patched into the grids; the affected grid is read again. The same device list is also offered to
 * other forms as plain rows.
 */
#include "refbooks/TeploPribForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "refbooks/PriborEditForm.h"
#include "refbooks/PriborValuesForm.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "refbooks/RefBooks.h"
#include "schematic/widgets/SearchVST.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QVector<TRefColumn> &PriborColumns()
{
    static const QVector<TRefColumn> c{{QStringLiteral("Наименование"), 320, QStringLiteral("Cap")}};
    return c;
}

// The order fixes the column numbers: EditValue reads 0 as Tau1, 1 as Tau2 and 2 as Obem.
const QVector<TRefColumn> &ValueColumns()
{
    static const QVector<TRefColumn> c{
        {QStringLiteral("Темп. перепад в системе, °С (под.)"), 110, QStringLiteral("Tau1"), TRefColKind::Float},
        {QStringLiteral("Темп. перепад в системе, °С (обр.)"), 110, QStringLiteral("Tau2"), TRefColKind::Float},
        {QStringLiteral("Удельная емкость т/о приборов, м³ ч/ГКал"), 130, QStringLiteral("Obem"), TRefColKind::Float}};
    return c;
}

// Fills Grid from TeploPribor's list mode; the rows' count.
int FillFrom(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, int IdPribor, int Mode)
{
    // The device list passes IdPribor 0, the value list the id of its device.
    return FillRefBookGrid(Grid, Columns, DM->cdsSpisok, [&] { CallTeploPribor(0, IdPribor, QString(), 0, 0, 0, Mode); });
}
} // namespace

QVariant CallTeploPribor(int Id, int IdPribor, const QString &Caption, double Tau1, double Tau2, double Obem, int Mode)
{
    // Rows left in the shared dataset by an earlier call are dropped here, so a caller has to copy
    // what it still needs beforehand.
    DM->cdsSpisok.Close();
    // Number slots a call does not fill carry integer 0.
    const auto num = [](double v) { return v == 0 ? TServerArg(0) : TServerArg(v); };
    // With Tau1 70, Tau2 0 and Obem 5.5, the slots carry the double 70, the integer 0 and the
    // double 5.5.
    return DM->AppServer(QStringLiteral("TeploPribor"), {Id, IdPribor, Caption, num(Tau1), num(Tau2), num(Obem), Mode});
}

TTeploPribForm::TTeploPribForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TTeploPribForm"));
    setWindowTitle(QStringLiteral("Теплообменные приборы"));
    auto *devices = new QGroupBox(QStringLiteral("Теплообменные приборы"), this);
    PriborVST = new TTreeGrid(devices);
    PriborVST->setObjectName(QStringLiteral("PriborVST"));
    SetUpRefBookGrid(PriborVST, PriborColumns());
    SearchFrame = new TSearchVSTFrame(devices);
    SearchFrame->CloseSBtn->hide();
    const QString refresh = QStringLiteral("Обновить содержимое таблицы");
    SpRefreshSB = RefBookButton(devices, QStringLiteral("Обновить"), refresh, "SpRefreshSB");
    SpeedButton1 = RefBookButton(devices, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton1");
    SpeedButton2 = RefBookButton(devices, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton2");
    SpeedButton3 = RefBookButton(devices, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton3");
    auto *dl = new QVBoxLayout(devices);
    dl->addWidget(PriborVST, 1);
    dl->addWidget(SearchFrame);
    auto *db = new QHBoxLayout;
    for (QPushButton *b : {SpRefreshSB, SpeedButton1, SpeedButton2})
        db->addWidget(b);
    db->addStretch();
    db->addWidget(SpeedButton3);
    dl->addLayout(db);

    GroupBox2 = new QGroupBox(QStringLiteral("Список значений"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    ValuesVST = new TTreeGrid(GroupBox2);
    ValuesVST->setObjectName(QStringLiteral("ValuesVST"));
    SetUpRefBookGrid(ValuesVST, ValueColumns());
    SpeedButton10 = RefBookButton(GroupBox2, QStringLiteral("Обновить"), refresh, "SpeedButton10");
    SpeedButton4 = RefBookButton(GroupBox2, QStringLiteral("Добавить"), QStringLiteral("Добавить новую запись"), "SpeedButton4");
    SpeedButton5 = RefBookButton(GroupBox2, QStringLiteral("Редактировать"), QStringLiteral("Редактировать текущую запись"), "SpeedButton5");
    SpeedButton6 = RefBookButton(GroupBox2, QStringLiteral("Удалить"), QStringLiteral("Удалить текущую запись"), "SpeedButton6");
    auto *vl = new QVBoxLayout(GroupBox2);
    vl->addWidget(ValuesVST, 1);
    auto *vb = new QHBoxLayout;
    for (QPushButton *b : {SpeedButton10, SpeedButton4, SpeedButton5})
        vb->addWidget(b);
    vb->addStretch();
    vb->addWidget(SpeedButton6);
    vl->addLayout(vb);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(devices, 3);
    lay->addWidget(GroupBox2, 2);
    resize(560, 560);

    // Takes a member function and routes the click through RunShowingErrors, so that an error in a
    // handler is not thrown into Qt's event loop.
    const auto wire = [this](QPushButton *b, void (TTeploPribForm::*f)()) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunShowingErrors([this, f] { (this->*f)(); }); });
    };
    wire(SpRefreshSB, &TTeploPribForm::FillPriborGrid);
    wire(SpeedButton1, &TTeploPribForm::AddPribor);
    wire(SpeedButton2, &TTeploPribForm::EditPribor);
    wire(SpeedButton3, &TTeploPribForm::DelPribor);
    wire(SpeedButton10, &TTeploPribForm::FillValuesGrid);
    wire(SpeedButton4, &TTeploPribForm::AddValue);
    wire(SpeedButton5, &TTeploPribForm::EditValue);
    wire(SpeedButton6, &TTeploPribForm::DelValue);
    // Set after both grids and all the buttons exist, because the handler uses them.
    PriborVST->OnFocusChanged = [this](TTreeNode *n) { RunShowingErrors([this, n] { PriborVSTFocusChanged(n); }); };

    // Read once, when the form is built; the handlers and PriborVSTFocusChanged rely on this
    // stored result.
    Acc = GetAccType(QStringLiteral("Spravochnik_TeploPribor"), 0) == 2;
    if (!Acc)
        for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6})
            b->setEnabled(false);
}

// Qt sends a show event each time the window reappears, but the data is loaded for the first one
// only. The flag is set before loading, so a failed load is not started again by a later show; the
// refresh button remains for that.
void TTeploPribForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

void TTeploPribForm::FormShow()
{
    FillPriborGrid();
    // The search frame gets the grid after its first fill.
    SearchFrame->SetParTree(PriborVST);
}

// With no devices there is nothing for the lower group to belong to, so it is emptied and
// disabled. ValuesTag keeps its old id then, but the disabled group also disables the value
// buttons that would use it.
void TTeploPribForm::FillPriborGrid()
{
    const int rows = FillFrom(PriborVST, PriborColumns(), 0, 1);
    if (rows == 0)
        ClearValuesGrid();
    GroupBox2->setEnabled(rows > 0);
}

void TTeploPribForm::ClearValuesGrid()
{
    ValuesVST->Clear();
}

// An empty result does not disable the group: a device without values must still accept its first
// one.
void TTeploPribForm::FillValuesGrid()
{
    if (FillFrom(ValuesVST, ValueColumns(), ValuesTag, 11) > 0)
        GroupBox2->setEnabled(true);
}

// Brings the lower half in line with the focused device. The old rows go first, so they do not
// stay under another device if nothing is focused or the reading fails.
void TTeploPribForm::PriborVSTFocusChanged(TTreeNode *Node)
{
    ClearValuesGrid();
    const bool focused = Node != nullptr;
    // Must precede FillValuesGrid, which takes the device from ValuesTag and not from the grid.
    if (focused)
        ValuesTag = Node->Id;
    // Without the Acc test, moving the focus would enable again the buttons that the constructor
    // disabled.
    SpeedButton2->setEnabled(focused && Acc);
    SpeedButton3->setEnabled(focused && Acc);
    if (focused)
        FillValuesGrid();
}

// Nothing is sent from here: by the time the dialog is accepted it has to have stored the device
// itself, and only the refill remains. Unlike EditPribor, this leaves d.Id untouched.
void TTeploPribForm::AddPribor()
{
    if (!Acc)
        return;
    TPriborEditForm d(this);
    d.setWindowTitle(QStringLiteral("Теплообменный прибор - Добавление"));
    if (d.exec() == QDialog::Accepted)
        FillPriborGrid();
}

void TTeploPribForm::EditPribor()
{
    TTreeNode *n = PriborVST->FocusedNode();
    if (!n || !Acc)
        return;
    TPriborEditForm d(this);
    d.setWindowTitle(QStringLiteral("Теплообменный прибор - Редактирование"));
    d.NameEdit->setText(n->Value(0).toString());
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillPriborGrid();
}

void TTeploPribForm::DelPribor()
{
    TTreeNode *n = PriborVST->FocusedNode();
    if (!n || !Acc)
        return;
    // Taken before the question opens, so the node is not needed after it or after the refill.
    const int id = n->Id;
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    // The device goes in the first slot and IdPribor stays 0. Deleting device 8 sends Id 8,
    // IdPribor 0, mode 5; deleting its value row 21 in DelValue sends Id 21, IdPribor 8, mode 15.
    CallTeploPribor(id, 0, QString(), 0, 0, 0, 5);
    FillPriborGrid();
}

// Tests the focus of the device grid and not of the value grid, since the value grid may still be
// empty.
void TTeploPribForm::AddValue()
{
    if (!PriborVST->FocusedNode() || !Acc)
        return;
    TPriborValuesForm d(this);
    d.setWindowTitle(QStringLiteral("Список значений - Добавление"));
    d.Tag = ValuesTag;
    if (d.exec() == QDialog::Accepted)
        FillValuesGrid();
}

// The dialog needs both ids: Tag names the device and Id the value row.
void TTeploPribForm::EditValue()
{
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n || !Acc)
        return;
    TPriborValuesForm d(this);
    d.setWindowTitle(QStringLiteral("Список значений - Редактирование"));
    // The default locale formats the numbers, so 0.5 appears as 0,5 under a Russian one.
    const QLocale l;
    d.Tau1Edit->setText(l.toString(n->Value(0).toDouble()));
    d.Tau2Edit->setText(l.toString(n->Value(1).toDouble()));
    d.ObemEdit->setText(l.toString(n->Value(2).toDouble()));
    d.Tag = ValuesTag;
    d.Id = n->Id;
    if (d.exec() == QDialog::Accepted)
        FillValuesGrid();
}

void TTeploPribForm::DelValue()
{
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n || !Acc)
        return;
    const int id = n->Id;
    if (!ShowRequest(QStringLiteral("Удаление текущей записи со значениями. Продолжить?"), true, true))
        return;
    CallTeploPribor(id, ValuesTag, QString(), 0, 0, 0, 15);
    FillValuesGrid();
}

// Registers the window under its name together with a function that supplies the devices as rows.
void RegisterTeploPribBook()
{
    // The cards' device lists: every device, id and name.
    const TRefBookRowsFn rows = [](int) {
        QVector<TRefBookRow> out;
        TClientDataSet &ds = DM->cdsSpisok;
        // Closes cdsSpisok and runs the listing; the loop then copies each record into out, so the
        // result does not depend on the dataset once it is closed.
        CallTeploPribor(0, 0, QString(), 0, 0, 0, 1);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TRefBookRow r;
            r.Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
            r.Caption = ds.FieldByName(QStringLiteral("Cap")).AsString();
            r.Fields = {{QStringLiteral("Id"), r.Id}, {QStringLiteral("Cap"), r.Caption}};
            out << r;
        }
        ds.Close();
        return out;
    };
    // The new form has Owner as its Qt parent, which deletes it if nobody has done so earlier.
    RegisterRefBookWindow(
        QStringLiteral("TTeploPribForm"), [](QWidget *Owner, int) -> QDialog * { return new TTeploPribForm(Owner); }, QString(), rows);
}
