/*
 * Builds the parts that the balance and radius tables have in common and runs their loading. A
 * window makes its grid, buttons and source choice with the helpers here, then asks for its
 * placement; on a refresh it passes its own loader to LoadResultGrid, which supplies the wait
 * window, the update bracket and the closing of the dataset.
 */
#include "analysis/energy/HeatSupplyTables.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/VLSettings.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

// Call it before the window is shown: changing window flags hides a visible Qt widget.
void PlaceResultWindow(QWidget *Window)
{
    if (ParamSet.WindMonitors.Res != 0) {
        Window->setWindowFlag(Qt::Window, true);
        CenterOnMonitor(Window, ParamSet.WindMonitors.Res);
    }
    if (ParamSet.WindMonitors.stRes)
        Window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

TTreeGrid *MakeResultGrid(QWidget *Parent, const char *Name)
{
    auto *g = new TTreeGrid(Parent);
    g->setObjectName(QString::fromLatin1(Name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

QPushButton *AddResultButton(QWidget *Parent, QHBoxLayout *Row, const char *Name, const QString &Caption, const QString &Hint)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    Row->addWidget(b);
    return b;
}

TIstoksChoice::TIstoksChoice(QWidget *Parent, QHBoxLayout *Row)
{
    auto *group = new QGroupBox(QStringLiteral("Источники"), Parent);
    group->setObjectName(QStringLiteral("IstoksRG"));
    auto *line = new QHBoxLayout(group);
    IstActive = new QRadioButton(QStringLiteral("Активный"), group);
    IstChilds = new QRadioButton(QStringLiteral("Зависимые"), group);
    IstSelected = new QRadioButton(QStringLiteral("Выделенные"), group);
    IstActive->setChecked(true);
    for (QRadioButton *b : {IstActive, IstChilds, IstSelected})
        line->addWidget(b);
    Row->addWidget(group);
}

int TIstoksChoice::ListType() const
{
    // Radio buttons of one parent exclude each other, so 0 is what remains when neither of the
    // other two is chosen.
    return IstChilds->isChecked() ? 1 : IstSelected->isChecked() ? 2 : 0;
}

void ShowIstokOnSchem(int Id)
{
    if (TSchemFormBase *f = ActiveSchemForm(); f && f->ShowObject(Id, obKotel) <= 0)
        f->ShowObject(Id, obCTP);
}

void LoadResultGrid(TTreeGrid *Grid, TClientDataSet &DS, const std::function<void()> &Load)
{
    TWaitScope wait;
    Grid->BeginUpdate();
    try {
        Load();
    } catch (...) {
        // Closes before ending the update, as on the normal path, then rethrows so that the caller
        // can report the error.
        DS.Close();
        Grid->EndUpdate();
        throw;
    }
    DS.Close();
    Grid->EndUpdate();
}
