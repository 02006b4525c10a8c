/*
 * Shared pieces of calculation dialogs: check lists filled from the server, coefficient controls,
 * source choice and buttons. The Make functions create widgets and hand them back through a
 * struct, a return value or reference parameters, leaving placement and most signal handling to
 * the caller. FillCheckList loads rows through the dataset in DM under the wait window, and
 * CheckedIdsStr later turns the ticked rows into one string. ReadKoef is the counterpart of
 * MakeKoefGroup and depends on the item order set there.
 */
#include "calc/CalcHelpers.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTabWidget>

// Runs work between ShowWait and HideWait and closes the dataset on both paths. An exception is
// passed on to the caller after the cleanup, so a failed request leaves neither an open dataset
// nor a wait window behind.
void WithWaitOn(TClientDataSet &ds, const std::function<void()> &work)
{
    ShowWait();
    try {
        work();
    } catch (...) {
        ds.Close();
        HideWait();
        throw;
    }
    ds.Close();
    HideWait();
}

// Rows are appended to whatever List already holds, and rows read before an exception stay in it.
// cdsDop is shared through DM, so its contents do not outlive this call.
void FillCheckList(QListWidget *List, const QString &Method, int Arg2, const QString &CapField)
{
    TClientDataSet &ds = DM->cdsDop;
    WithWaitOn(ds, [&] {
        // Closing first drops any earlier result, so Open starts afresh after the request has been
        // made.
        ds.Close();
        DM->AppServer(Method, {0, Arg2});
        ds.Open();
        TField &id = ds.FieldByName(QStringLiteral("Id"));
        TField &cap = ds.FieldByName(CapField);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // A number (a voltage class) in the locale's form.
            const QString text = cap.DataType() == vlproto::FieldType::Float && !cap.IsNull() ? FloatToLocaleStr(cap.AsFloat()) : cap.AsString();
            auto *it = new QListWidgetItem(text, List);
            // The id travels with the item because the text is only for display; CheckedIdsStr
            // reads it back from this role. Setting a check state is also what makes the list draw
            // a check box.
            it->setData(Qt::UserRole, id.AsInteger());
            it->setCheckState(Qt::Checked);
        }
    });
}

// Joins the ids of ticked rows with underscores in list order: 3, 7 and 12 give "3_7_12". The
// result is empty when the filter is off and also when nothing is ticked.
QString CheckedIdsStr(bool FilterOn, const QListWidget *List)
{
    if (!FilterOn)
        return {};
    QStringList ids;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            ids << QString::number(List->item(i)->data(Qt::UserRole).toInt());
    return ids.join(QLatin1Char('_'));
}

// removeTab does not delete the page, so the same widget can be shown again later; it then returns
// as the last tab. Asking to show a page that is already present just selects it.
void ShowTabPage(QTabWidget *Pages, QWidget *Page, const QString &Caption, bool Visible)
{
    const int i = Pages->indexOf(Page);
    if (Visible && i < 0)
        Pages->addTab(Page, Caption);
    else if (!Visible && i >= 0)
        Pages->removeTab(i);
    if (Visible)
        Pages->setCurrentWidget(Page);
}

TKoefControls MakeKoefGroup(const QString &Caption)
{
    TKoefControls k;
    k.KoefGB = new QGroupBox(Caption);
    k.KoefGB->setObjectName(QStringLiteral("KoefGB"));
    k.DayTCB = new QComboBox;
    k.DayTCB->setObjectName(QStringLiteral("DayTCB"));
    k.DayTCB->addItems({QStringLiteral("будний"), QStringLiteral("суббота"), QStringLiteral("воскресенье"), QStringLiteral("праздник")});
    k.TimeCB = new QComboBox;
    k.TimeCB->setObjectName(QStringLiteral("TimeCB"));
    // Item h covers the hour from h to h + 1, from "0-1" up to "23-24"; ReadKoef relies on the
    // index being the starting hour.
    for (int h = 0; h < 24; ++h)
        k.TimeCB->addItem(QStringLiteral("%1-%2").arg(h).arg(h + 1));
    k.NotUseCBox = new QCheckBox(QStringLiteral("не учитывать"));
    k.NotUseCBox->setObjectName(QStringLiteral("NotUseCBox"));
    k.NotUseCBox->setChecked(true);
    auto *lay = new QGridLayout(k.KoefGB);
    lay->addWidget(new QLabel(QStringLiteral("День")), 0, 0);
    lay->addWidget(k.DayTCB, 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("Время")), 1, 0);
    lay->addWidget(k.TimeCB, 1, 1);
    lay->addWidget(k.NotUseCBox, 2, 0, 1, 2);
    return k;
}

// The box is returned without a parent, while the button group belongs to Owner. Button ids equal
// positions 0 to 2, so the group's checked id tells the choice, and the first one is preselected.
QGroupBox *MakeCalcIstsGroup(QWidget *Owner, QButtonGroup *&Group)
{
    auto *ists = new QGroupBox(QStringLiteral("Источник"));
    auto *istsLay = new QHBoxLayout(ists);
    Group = new QButtonGroup(Owner);
    const QString items[] = {QStringLiteral("активный"), QStringLiteral("с зависимыми"), QStringLiteral("выделенные")};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(items[i]);
        Group->addButton(b, i);
        istsLay->addWidget(b);
    }
    Group->button(0)->setChecked(true);
    return ists;
}

// Nothing is connected here. The buttons have no parent until the caller adds Row to a widget's
// layout.
TCalcButtons MakeCalcButtons()
{
    TCalcButtons b;
    b.CanselBtn = new QPushButton(QStringLiteral("Отмена"));
    b.CanselBtn->setToolTip(QStringLiteral("Отменить расчет"));
    b.OkBtn = new QPushButton(QStringLiteral("Ok"));
    b.OkBtn->setToolTip(QStringLiteral("Произвести расчет"));
    b.OkBtn->setDefault(true);
    b.Row = new QHBoxLayout;
    b.Row->addStretch();
    b.Row->addWidget(b.CanselBtn);
    b.Row->addWidget(b.OkBtn);
    return b;
}

void MakeCheckListPage(QWidget *Page, QListWidget *&List, QToolButton *&CheckAll, QToolButton *&UnCheckAll)
{
    List = new QListWidget;
    CheckAll = new QToolButton;
    CheckAll->setText(QStringLiteral("+"));
    CheckAll->setToolTip(QStringLiteral("Отметить все записи в списке"));
    UnCheckAll = new QToolButton;
    UnCheckAll->setText(QStringLiteral("-"));
    UnCheckAll->setToolTip(QStringLiteral("Снять отметку со всех записей в списке"));
    // The lambdas outlive this call, so they capture a copy of the pointer and not the reference
    // parameter. Using the list as context object drops the connections when it is destroyed.
    QListWidget *list = List;
    const auto checkAll = [list](Qt::CheckState s) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(s);
    };
    QObject::connect(CheckAll, &QToolButton::clicked, list, [checkAll] { checkAll(Qt::Checked); });
    QObject::connect(UnCheckAll, &QToolButton::clicked, list, [checkAll] { checkAll(Qt::Unchecked); });
    // Page must not have a layout yet, as this one is installed on it.
    auto *lay = new QVBoxLayout(Page);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckAll);
    buttons->addWidget(UnCheckAll);
    buttons->addStretch();
    lay->addLayout(buttons);
    lay->addWidget(List);
}

// With no selection the index is -1, which max turns into 0. Days count from 0 and hours from 1,
// so "5-6" at index 5 gives 6 and an empty choice gives 1. The check box means "ignore", hence the
// negation: a fresh group yields IsUse false.
void ReadKoef(const TKoefControls &Koef, int &aDay, int &aTime, bool &IsUse)
{
    aDay = std::max(0, Koef.DayTCB->currentIndex());
    aTime = std::max(0, Koef.TimeCB->currentIndex()) + 1;
    IsUse = !Koef.NotUseCBox->isChecked();
}
