/*
 * Lays out, fills, sorts and totals the grid of cut-off buildings. The column numbers that follow
 * from SetBuildingsColumns are the ones BuildingCellText and CompareBuildings switch on, so a
 * column added or moved has to change in all three. BuildBuildingsPage ties these functions to the
 * grid through the caller's Of, which turns a node into its record, and connects no button clicks
 * itself. The total row carries an Id of -1, and the tests for an Id above 0 keep it out of the
 * sorting and of the schematic.
 */
#include "analysis/damage/DamageBuildings.h"
#include "analysis/damage/DamagePages.h"
#include "platform/GridCompare.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void SetBuildingsColumns(TTreeGrid *Grid, bool Water, const QString &Unit)
{
    const TGridColumnType F = TGridColumnType::Float, I = TGridColumnType::Integer;
    const QString tail = Unit.isEmpty() ? QString() : QStringLiteral(", ") + Unit;
    QVector<TGridColumn> cols{{QStringLiteral("Наименование"), Water ? 250 : 185},
                              {QStringLiteral("Кол-во жителей"), 60, I},
                              {QStringLiteral("Категория"), 60, I},
                              {QStringLiteral("Контакты"), 100}};
    // Columns 0 to 3 are common to both networks; from 4 on water has the flow alone and heating
    // its six loads, so the grid ends up with 5 or 10 columns.
    if (Water)
        cols << TGridColumn{QStringLiteral("Расход, т/ч"), 80, F};
    else
        for (const char *c : {"Отоп. расч.", "Отоп. тек.", "ГВС расч.", "ГВС тек.", "Вент. расч.", "Вент. тек."})
            cols << TGridColumn{QString::fromUtf8(c) + tail, 60, F};
    Grid->SetColumns(cols);
}

// Column 4 serves both networks: the water flow is shown as stored, while a load is multiplied by
// Factor, so a load of 2 with a factor of 0.5 reads 1.
QString BuildingCellText(const TPotrRec &P, int Column, bool Water, double Factor)
{
    switch (Column) {
    case 0: return P.Caption;
    case 1: return QString::number(P.People);
    case 2: return P.Id == -1 ? QString() : QString::number(P.Category);
    case 3: return P.Contacts;
    case 4: return ShortestText(Water ? P.Rashod : P.OtopR * Factor);
    }
    // Without this return a water grid asked for column 5 or above would show heating loads.
    if (Water)
        return QString();
    switch (Column) {
    case 5: return ShortestText(P.OtopT * Factor);
    case 6: return ShortestText(P.GVSR * Factor);
    case 7: return ShortestText(P.GVST * Factor);
    case 8: return ShortestText(P.VentR * Factor);
    case 9: return ShortestText(P.VentT * Factor);
    }
    return QString();
}

int CompareBuildings(const TPotrRec &A, const TPotrRec &B, int Column, bool Water, bool Swapped)
{
    if (A.Id <= 0 || B.Id <= 0)
        return 0;
    switch (Column) {
    case 0: return CompareStrValues(A.Caption, B.Caption);
    case 1: return CompareIntValues(A.People, B.People);
    case 2: return CompareIntValues(A.Category, B.Category);
    case 3: return CompareStrValues(A.Contacts, B.Contacts);
    }
    // Only the number columns from 4 on use the swapped pair; name, residents, category and
    // contacts have already returned above in the plain order.
    const TPotrRec &x = Swapped ? B : A, &y = Swapped ? A : B;
    // Column 4 is the flow for water but the design heating load for heating, so water's 4 is
    // moved to 10; its other columns become -1, match no case and compare equal.
    switch (Water ? (Column == 4 ? 10 : -1) : Column) {
    case 10: return CompareFloatValues(x.Rashod, y.Rashod);
    case 4: return CompareFloatValues(x.OtopR, y.OtopR);
    case 5: return CompareFloatValues(x.OtopT, y.OtopT);
    case 6: return CompareFloatValues(x.GVSR, y.GVSR);
    case 7: return CompareFloatValues(x.GVST, y.GVST);
    case 8: return CompareFloatValues(x.VentR, y.VentR);
    case 9: return CompareFloatValues(x.VentT, y.VentT);
    }
    return 0;
}

// Sums the buildings passed in whatever their Id, so a list that already held a total row would be
// counted twice.
TPotrRec BuildingsTotal(const QVector<TPotrRec> &Potrs, int Cats[3])
{
    TPotrRec total;
    total.Id = -1;
    total.Caption = QStringLiteral("ИТОГО");
    // The caller's array is counted up below and so has to start from zero. Categories 1, 3, 3 and
    // 0 give 1, 0, 2: the building of category 0 adds its residents and loads but no count.
    Cats[0] = Cats[1] = Cats[2] = 0;
    for (const TPotrRec &p : Potrs) {
        total.People += p.People;
        total.OtopR += p.OtopR;
        total.OtopT += p.OtopT;
        total.GVSR += p.GVSR;
        total.GVST += p.GVST;
        total.VentR += p.VentR;
        total.VentT += p.VentT;
        total.Rashod += p.Rashod;
        if (p.Category >= 1 && p.Category <= 3)
            ++Cats[p.Category - 1];
    }
    return total;
}

QList<QStringList> TopRowsText(const TTreeGrid *Grid)
{
    // A row gets one entry per column, blank cells included, so an entry's position is its column
    // number.
    QList<QStringList> rows;
    for (int i = 0; i < Grid->TopCount(); ++i) {
        QStringList row;
        for (int c = 0; c < Grid->ColumnCount(); ++c)
            row << Grid->Text(Grid->TopNode(i), c);
        rows << row;
    }
    return rows;
}

// Fills Edits in the order of the captions, residents last; the boxes are children of the group,
// which deletes them with itself.
QGroupBox *PotrsCountBox(QWidget *Parent, bool ReadOnly, QLineEdit *Edits[4])
{
    auto *box = new QGroupBox(QStringLiteral("Отключено потребителей"), Parent);
    auto *f = new QFormLayout(box);
    const char *captions[4] = {"1-й категории", "2-й категории", "3-й категории", "жителей"};
    for (int i = 0; i < 4; ++i) {
        Edits[i] = new QLineEdit(box);
        Edits[i]->setReadOnly(ReadOnly);
        MakeDigitsField(Edits[i]);
        f->addRow(QString::fromUtf8(captions[i]), Edits[i]);
    }
    return box;
}

TBuildingsPage BuildBuildingsPage(QWidget *Parent, bool Water, std::function<const TPotrRec *(TTreeNode *)> Of, const double *Factor,
                                  bool Swapped)
{
    TBuildingsPage p;
    p.Page = new QWidget(Parent);
    p.Layout = new QVBoxLayout(p.Page);
    p.Layout->addWidget(new QLabel(QStringLiteral("Строения"), p.Page));
    TTreeGrid *g = p.PotrsVST = new TTreeGrid(p.Page);
    SetBuildingsColumns(g, Water);
    g->setDragEnabled(false);
    g->FirstSortOrder = Qt::DescendingOrder;
    // Factor is kept as a pointer and read at each request for a text, so a changed unit shows
    // without rebuilding the page; the double it points at must outlive the grid. Of is copied
    // into the lambda.
    g->OnGetText = [Of, Water, Factor](TTreeNode *n, int col) {
        const TPotrRec *r = Of(n);
        return r ? BuildingCellText(*r, col, Water, *Factor) : QString();
    };
    // The hint gets its own copy of the function, so replacing OnGetText later leaves the hints as
    // they are.
    g->OnGetHint = g->OnGetText;
    g->OnGetCellStyle = [](TTreeNode *, int, TTreeCellStyle &st) { st.TextColor = Qt::black; };
    g->OnCompareNodes = [Of, Water, Swapped](TTreeNode *a, TTreeNode *b, int col) {
        const TPotrRec *x = Of(a), *y = Of(b);
        return x && y ? CompareBuildings(*x, *y, col, Water, Swapped) : 0;
    };
    p.Layout->addWidget(g, 1);
    auto *buttons = new QHBoxLayout;
    p.ShowPotr = DamageButton(p.Page, QStringLiteral("показать"), QStringLiteral("Показать выбранное строение на схеме"));
    p.SelAllObjects = DamageButton(p.Page, QStringLiteral("выделить"), QStringLiteral("Выделить выбранные объекты на схеме"));
    p.CheckAllSB = DamageButton(p.Page, QStringLiteral("отметить все"), QStringLiteral("Отметить все записи в таблице"));
    p.UnCheckAllSB = DamageButton(p.Page, QStringLiteral("снять все"), QStringLiteral("Снять отметку со всех записей в таблице"));
    p.ToExcelBtn = DamageButton(p.Page, QStringLiteral("экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    p.PrintBtn = DamageButton(p.Page, QStringLiteral("Печать"), QStringLiteral("Распечатать данные"));
    for (QPushButton *b : {p.ShowPotr, p.SelAllObjects, p.CheckAllSB, p.UnCheckAllSB, p.ToExcelBtn, p.PrintBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    p.Layout->addLayout(buttons);
    auto *numbers = new QHBoxLayout;
    // The pointers have no value until PotrsCountBox fills them, so that call has to come before
    // the four reads below.
    QLineEdit *counts[4];
    numbers->addWidget(PotrsCountBox(p.Page, true, counts));
    p.Pot1Edit = counts[0];
    p.Pot2Edit = counts[1];
    p.Pot3Edit = counts[2];
    p.PeopleEdit = counts[3];
    p.Estimates = new QFormLayout;
    p.RPoteriLab = new QLabel(Water ? QStringLiteral("Оценка потерь, т/ч") : QStringLiteral("Оценка потерь (расч.), ГКал"), p.Page);
    p.TPoteriLab = new QLabel(QStringLiteral("Оценка потерь (тек.), ГКал"), p.Page);
    p.PoteriREdit = DamageNumberBox(p.Page, true);
    p.PoteriTEdit = DamageNumberBox(p.Page, true);
    p.Estimates->addRow(p.RPoteriLab, p.PoteriREdit);
    p.Estimates->addRow(p.TPoteriLab, p.PoteriTEdit);
    numbers->addLayout(p.Estimates, 1);
    p.Layout->addLayout(numbers);
    // The second estimate is built for water as well and then hidden, so callers may use its
    // pointers for either network.
    p.TPoteriLab->setVisible(!Water);
    p.PoteriTEdit->setVisible(!Water);
    return p;
}

// The Id test keeps the total row from being looked up on the schematic. Tip 72 picks the obCTP
// objects, any other Tip obPotr; SelectCheckedBuildings has to split them the same way.
void ShowFocusedBuilding(const TTreeGrid *Grid, const std::function<const TPotrRec *(TTreeNode *)> &Of)
{
    const TPotrRec *p = Of(Grid->FocusedNode());
    if (p && p->Id > 0)
        if (TSchemFormBase *f = ActiveSchemForm())
            f->ShowObject(p->Id, p->Tip == 72 ? obCTP : obPotr);
}

// Adds the ticked buildings to the selection object by object; nothing here clears what was
// selected before.
void SelectCheckedBuildings(const TTreeGrid *Grid, const std::function<const TPotrRec *(TTreeNode *)> &Of)
{
    if (!ObjectsManadger)
        return;
    for (TTreeNode *n : Grid->Nodes())
        if (const TPotrRec *p = Of(n); p && n->Checked && p->Id > 0)
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(p->Tip == 72 ? obCTP : obPotr))
                a->SelectById(p->Id);
    // The windows are updated once after the loop, not for each building, and also when nothing
    // was ticked.
    CallHook(MainServices.UpdateSchemWindows);
}

void CheckAllBuildings(TTreeGrid *Grid, bool Checked)
{
    // Nodes that are not checkable are passed over and keep their state.
    for (TTreeNode *n : Grid->Nodes())
        if (n->Checkable)
            Grid->SetChecked(n, Checked);
}
