/*
 * Shows the network types of an element as a checkable list and sends each tick to the server as
 * soon as the user confirms it. SetElement must come first, since the requests are built from fId
 * and the access level from fIdKontur. FillNetworks makes the rows, with the type id in the item's
 * data and the base in NetsBases at the same index. The buttons act on the row that CheckedRow
 * returns. fFilling marks changes made by the code itself, so that they are not taken for the
 * user's.
 */
#include "cards/heat/FedNetworksGroup.h"
#include "cards/heat/NaporRashod.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/CalcLinks.h"
#include "shell/TempRezhim.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kFedNetworkRole = Qt::UserRole;
} // namespace

TFedNetworksGroup::TFedNetworksGroup(QWidget *Parent, const QString &Subject)
    : TRowRunGroupBox(QStringLiteral("Источник для сетей"), Parent), fSubject(Subject)
{
    setObjectName(QStringLiteral("NetworksGB"));
    auto *nets = new QHBoxLayout(this);
    NetworksCheckLB = new QListWidget(this);
    NetworksCheckLB->setObjectName(QStringLiteral("NetworksCheckLB"));
    nets->addWidget(NetworksCheckLB, 1);
    fButtons = new QVBoxLayout;
    // The stretch must be in the layout before the first AddRowButton call, which inserts in front
    // of it.
    fButtons->addStretch();
    nets->addLayout(fButtons);
    EditNetworkBtn = AddRowButton(QStringLiteral("Редактировать"), QStringLiteral("EditNetworkBtn"),
                                  QStringLiteral("Открыть форму редактирования напорно-расходных характеристик выбранной сети"));
    TempGrafBtn = AddRowButton(QStringLiteral("Темп. график"), QStringLiteral("TempGrafBtn"),
                               QStringLiteral("Открыть форму редактирования температурного графика выбранной сети"));
    connect(NetworksCheckLB, &QListWidget::currentRowChanged, this, [this] { UpdateNetworkButtons(); });
    connect(NetworksCheckLB, &QListWidget::itemSelectionChanged, this, [this] { UpdateNetworkButtons(); });
    connect(NetworksCheckLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *Item) { NetworksCheckLBClickCheck(Item); });
    connect(TempGrafBtn, &QPushButton::clicked, this, [this] { TempGrafBtnClick(); });
    connect(EditNetworkBtn, &QPushButton::clicked, this, [this] { EditNetworkBtnClick(); });
}

QPushButton *TFedNetworksGroup::AddRowButton(const QString &Caption, const QString &Name, const QString &Hint)
{
    auto *b = new QPushButton(Caption, this);
    b->setObjectName(Name);
    b->setToolTip(Hint);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    b->setAutoDefault(false);
    b->setEnabled(false);
    // The index count() - 1 is the place of the stretch, so the first button goes to 0, the second
    // to 1, and the stretch stays last.
    fButtons->insertWidget(fButtons->count() - 1, b);
    fRowButtons << b;
    return b;
}

void TFedNetworksGroup::SetElement(int Id, int IdKontur)
{
    fId = Id;
    fIdKontur = IdKontur;
}

// FillNetworks builds its own request from this method, so a call sent ahead matches it as long as
// SetElement does not change the element in between.
TAheadRead TFedNetworksGroup::NetworksRead() const
{
    return {QStringLiteral("IstokNetworkParams"), {fId, 0, 0, 0}, {&DM->cdsDop}};
}

void TFedNetworksGroup::FillNetworks()
{
    // Setting the flags, data or mark of an item already in the list emits itemChanged. Without
    // this flag, loading the rows would ask the user to create or delete records.
    fFilling = true;
    NetsBases.clear();
    NetworksCheckLB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    const TAheadRead read = NetworksRead();
    DM->AppServerThenOpen(read.Method, {read.Args.begin(), read.Args.end()}, read.Open);
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto *item = new QListWidgetItem(ds.FieldByName("Caption").AsString(), NetworksCheckLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(kFedNetworkRole, ds.FieldByName("Id").AsInteger());
        item->setCheckState(ds.FieldByName("IsPresent").AsInteger() == 1 ? Qt::Checked : Qt::Unchecked);
        NetsBases << ds.FieldByName("IdBase").AsInteger();
    }
    fFilling = false;
    UpdateNetworkButtons();
}

int TFedNetworksGroup::RowNetwork(const QListWidgetItem *Item) const
{
    return Item ? Item->data(kFedNetworkRole).toInt() : -1;
}

// The result is also -1 for a row that has no base yet, as FillNetworks adds the item before it
// appends the base.
int TFedNetworksGroup::RowBase(const QListWidgetItem *Item) const
{
    const int row = Item ? NetworksCheckLB->row(Item) : -1;
    return row >= 0 && row < NetsBases.size() ? NetsBases[row] : -1;
}

QListWidgetItem *TFedNetworksGroup::CheckedRow() const
{
    // An item can stay current after its selection is cleared, so both are checked besides the
    // mark.
    QListWidgetItem *item = NetworksCheckLB->currentItem();
    return item && item->isSelected() && item->checkState() == Qt::Checked ? item : nullptr;
}

void TFedNetworksGroup::UpdateNetworkButtons()
{
    QListWidgetItem *row = CheckedRow();
    for (QPushButton *b : fRowButtons)
        b->setEnabled(row != nullptr);
    // The schedule window and the hot-water dialog come with the calculation units.
    const int base = RowBase(row);
    // Without a row the base is -1 and no case matches. Base 0 needs OpenTempGraph and base 1
    // needs OpenGVSTemp; while that link is unset the button stays off and its tooltip tells why.
    // This must follow the loop, which switches all the row buttons alike.
    const bool dialog = base >= 2 || (base == 0 && CalcLinks.OpenTempGraph) || (base == 1 && CalcLinks.OpenGVSTemp);
    TempGrafBtn->setEnabled(row && dialog);
    TempGrafBtn->setToolTip(row && !dialog ? QStringLiteral("Открыть форму редактирования температурного графика выбранной сети "
                                                            "(станет доступно с модулем расчетов)")
                                           : QStringLiteral("Открыть форму редактирования температурного графика выбранной сети"));
}

void TFedNetworksGroup::NetworksCheckLBClickCheck(QListWidgetItem *Item)
{
    if (fFilling || !Item)
        return;
    // The signal comes after the change, so this is the new state: a mark just set asks to create
    // the record, a mark just cleared asks to delete it.
    const bool checked = Item->checkState() == Qt::Checked;
    NetworksCheckLB->setCurrentItem(Item);
    const QString question = (checked ? QStringLiteral("Создать запись по данному %1 для выбранного типа сетей?")
                                      : QStringLiteral("Удалить запись по данному %1 для выбранного типа сетей?"))
                                 .arg(fSubject);
    bool restore = !ShowRequest(question);
    if (!restore) {
        try {
            DM->cdsDop.Close();
            DM->AppServer(QStringLiteral("IstokNetworkParams"), {fId, RowNetwork(Item), 0, checked ? 1 : 3});
        } catch (const ETextError &e) {
            ShowMessage(e.Text());
            restore = true;
        }
    }
    // Goes back to the opposite of the new state, so a mark that was set and then declined is
    // cleared again. fFilling keeps this change from raising the question a second time.
    if (restore) {
        fFilling = true;
        Item->setCheckState(checked ? Qt::Unchecked : Qt::Checked);
        fFilling = false;
    }
    UpdateNetworkButtons();
}

void TFedNetworksGroup::EditNetworkBtnClick()
{
    if (QListWidgetItem *row = CheckedRow())
        ShowNapornRashod(window(), fId, RowNetwork(row), GetAccType(QStringLiteral("Kot_Dat_Ras"), fIdKontur));
}

void TFedNetworksGroup::TempGrafBtnClick()
{
    QListWidgetItem *row = CheckedRow();
    if (!row)
        return;
    const int network = RowNetwork(row), base = RowBase(row);
    TClientDataSet &ds = DM->cdsSpisok;
    try {
        ds.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {fId, network, 0, 9});
        ds.Open();
        TCloseOnExit closer{ds};
        // The record stays in edit while the linked window is open, and the Cancel below drops
        // whatever is still unposted by then.
        ds.Edit();
        if (base == 0 && CalcLinks.OpenTempGraph) {
            CalcLinks.OpenTempGraph(fId, fIdKontur, network);
            // The program's regime follows its own source's schedule only.
            if (TempRezhim.IdIstok == fId)
                TempRezhim.Update(TempRezhim.Tn);
        } else if (base == 1 && CalcLinks.OpenGVSTemp) {
            CalcLinks.OpenGVSTemp(fId, fIdKontur, network);
        }
        ds.Cancel();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}
