/*
 * Shows the stored thematic maps in a tree, grouped by element type, and starts their creation,
 * editing and deletion. The rows from the server are copied into Rows, and a tree node carries
 * nothing but an index into that vector, so the tree callbacks, FocusedMap and the buttons all
 * read the same records. Rows and the tree must therefore be cleared and filled together, which
 * FillTable does. The first show triggers the filling, and a successful deletion repeats it.
 * Double click, Enter and the edit button all end in EditBtnClick, which checks the owner before
 * the editor opens.
 */
#include "thememaps/forms/VLThemeMaps.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "thememaps/VLThemeMapManadger.h"
#include "thememaps/forms/ThemeMapEditBase.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Set by the constructor. The window deletes itself on close and QPointer then turns null, so
// Opened() cannot hand out a dangling pointer.
QPointer<TThemeMapsForm> gOpened;

// Caption and Hint are decoded as UTF-8 because the callers pass Cyrillic literals; Name becomes
// the Qt object name and must stay Latin-1. Parent owns the button.
QToolButton *MakeButton(QWidget *Parent, const char *Name, const char *Caption, const char *Hint)
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromUtf8(Caption));
    b->setToolTip(QString::fromUtf8(Hint));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The position in the list is the Tip value itself, so the order must not change. The Add menu
// runs over the same 0..3 and passes the number on to the editor.
QString TThemeMapsForm::KindCaption(int Tip)
{
    static const QStringList names{QStringLiteral("Стиль"), QStringLiteral("Символ"), QStringLiteral("Столбиковая диаграмма"),
                                   QStringLiteral("Круговая диаграмма")};
    return Tip >= 0 && Tip < names.size() ? names[Tip] : QString();
}

QString TThemeMapsForm::NetBaseCaption(int NetBase)
{
    static const QStringList names{QStringLiteral("Центральное отопление"), QStringLiteral("Горячее водоснабжение"),
                                   QStringLiteral("Холодное водоснабжение"), QStringLiteral("Водоотведение"),
                                   QStringLiteral("Отходы"),                 QStringLiteral("Электроснабжение")};
    // Tested before the range check, which would turn -1 into an empty caption.
    if (NetBase == -1)
        return QStringLiteral("Все");
    return NetBase >= 0 && NetBase < names.size() ? names[NetBase] : QString();
}

TThemeMapsForm::TThemeMapsForm(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("ThemeMapsForm"));
    setWindowTitle(QStringLiteral("Тематические карты"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 360);
    gOpened = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ThemeMapsVST = new TTreeGrid(this);
    ThemeMapsVST->setObjectName(QStringLiteral("ThemeMapsVST"));
    ThemeMapsVST->SetColumns({{QStringLiteral("Наименование"), 250},
                              {QStringLiteral("Тип сетей"), 150},
                              {QStringLiteral("Тип"), 150},
                              {QStringLiteral("Глобальная"), 80}});
    // The node's Id is an index into Rows, not the id of a map. Group rows give text in the first
    // column only, so their default zeros for network and kind do not show up as captions.
    ThemeMapsVST->OnGetText = [this](TTreeNode *n, int c) {
        const TThemeMapNode &r = Rows.at(size_t(n->Id));
        if (r.IsCat)
            return c == 0 ? r.Caption : QString();
        switch (c) {
        case 0: return r.Caption;
        case 1: return NetBaseCaption(r.NetBase);
        case 2: return KindCaption(r.Tip);
        default: return r.IsGlobal ? QStringLiteral("*") : QString();
        }
    };
    ThemeMapsVST->OnGetHint = [this](TTreeNode *n, int c) { return ThemeMapsVST->Text(n, c); };
    ThemeMapsVST->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) { s.Bold = Rows.at(size_t(n->Id)).IsCat; };
    // Compares the stored numbers, not the captions shown, so networks and kinds sort by code. Two
    // group rows tie in columns 1 to 3, where both hold the defaults.
    ThemeMapsVST->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TThemeMapNode &x = Rows.at(size_t(a->Id)), &y = Rows.at(size_t(b->Id));
        switch (c) {
        case 0: return CompareStrValues(x.Caption, y.Caption);
        case 1: return CompareIntValues(x.NetBase, y.NetBase);
        case 2: return CompareIntValues(x.Tip, y.Tip);
        default: return CompareBoolValues(x.IsGlobal, y.IsGlobal);
        }
    };
    // A double click on a group row gets through here too; FocusedMap then returns null for it and
    // nothing opens.
    ThemeMapsVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node)
            EditBtnClick();
    };
    // Lets eventFilter see the tree's key presses before the tree handles them.
    ThemeMapsVST->installEventFilter(this);
    layout->addWidget(ThemeMapsVST, 1);

    auto *panel = new QWidget(this);
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(2, 2, 2, 2);
    AddBtn = MakeButton(panel, "AddBtn", "Добавить", "Добавить новую запись");
    EditBtn = MakeButton(panel, "EditBtn", "Редактировать", "Редактировать текущую запись");
    DelBtn = MakeButton(panel, "DelBtn", "Удаление", "Удалить текущую запись");
    auto *menu = new QMenu(AddBtn);
    menu->setObjectName(QStringLiteral("AddMenu"));
    // Captures tip by value, so each menu action keeps its own kind after the loop has ended.
    for (int tip = 0; tip < 4; ++tip)
        menu->addAction(KindCaption(tip), this, [this, tip] { AddMap(tip); });
    AddBtn->setMenu(menu);
    AddBtn->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(AddBtn);
    bar->addWidget(EditBtn);
    bar->addStretch(1);
    bar->addWidget(DelBtn);
    layout->addWidget(panel);
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
}

void TThemeMapsForm::Open()
{
    // The hook may be unset, in which case nothing happens. The window is built through the
    // callback, with the owner that the hook supplies.
    if (MainServices.OpenMDIForm)
        MainServices.OpenMDIForm(QStringLiteral("ThemeMapsForm"), [](QWidget *Owner) -> QWidget * { return new TThemeMapsForm(Owner); });
}

TThemeMapsForm *TThemeMapsForm::Opened()
{
    return gOpened.data();
}

void TThemeMapsForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The flag is raised before the filling starts, so a further show event, even one arriving
    // during the load, does not load the list again.
    if (!fFilled) {
        fFilled = true;
        FillTable();
    }
}

// Rebuilds Rows and the tree from the server. Every node index and every pointer obtained from
// FocusedMap is invalid afterwards.
void TThemeMapsForm::FillTable()
{
    TWaitScope wait;
    ThemeMapsVST->BeginUpdate();
    ThemeMapsVST->Clear();
    Rows.clear();
    RunShowingErrors([this] {
        TClientDataSet &ds = DM->cdsSpisok;
        // The dataset is shared with other code, so it is closed before the request and the guard
        // closes it again on every way out, exceptions included.
        ds.Close();
        TCloseOnExit guard{ds};
        DM->AppServer(QStringLiteral("ThemeMaps"), {0, QString(), 0});
        ds.Open();
        // The rows are first copied out of the dataset; the tree is then built from this plain
        // list.
        std::vector<TThemeMapNode> maps;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TThemeMapNode r;
            r.Id = ds.FieldByName(u"Id").AsInteger();
            r.Caption = ds.FieldByName(u"Caption").AsString();
            r.ObjType = ds.FieldByName(u"ObjType").AsInteger();
            r.Tip = ds.FieldByName(u"Tip").AsInteger();
            r.NetBase = ds.FieldByName(u"NetBase").AsInteger();
            r.OwnerUser = ds.FieldByName(u"IdUser").AsInteger();
            r.IsGlobal = ds.FieldByName(u"IsGlobal").AsBoolean();
            maps.push_back(r);
        }
        // Group rows in the order their types first occur; maps in server order below.
        for (const TThemeMapNode &m : maps) {
            // Searches the top nodes for a group of the same ObjType. For types 5, 2, 5 the first
            // map creates group 5, the second group 2, and the third joins group 5.
            TTreeNode *group = nullptr;
            for (int i = 0; i < ThemeMapsVST->TopCount() && !group; ++i)
                if (Rows.at(size_t(ThemeMapsVST->TopNode(i)->Id)).ObjType == m.ObjType)
                    group = ThemeMapsVST->TopNode(i);
            if (!group) {
                TThemeMapNode g;
                g.IsCat = true;
                g.Id = m.ObjType;
                g.ObjType = m.ObjType;
                // A type index that maps to obNil takes the caption of type 1, so the lookup never
                // uses obNil. Grouping still goes by the raw ObjType.
                TObjType t = GetObjTypeByTypeInd(m.ObjType);
                g.Caption = ObjTypes()[t == obNil ? TObjType(1) : t].Cap;
                Rows.push_back(g);
                group = ThemeMapsVST->AddChild(nullptr, int(Rows.size()) - 1);
            }
            Rows.push_back(m);
            ThemeMapsVST->AddChild(group, int(Rows.size()) - 1);
        }
    });
    // Expanding and EndUpdate stand outside the guarded block, so the BeginUpdate above is matched
    // even when loading fails.
    for (TTreeNode *n : ThemeMapsVST->Nodes())
        ThemeMapsVST->SetExpanded(n, true);
    ThemeMapsVST->EndUpdate();
    // The refill puts the nodes in server order, so a sort chosen earlier has to be applied again.
    // A negative column means none is chosen.
    if (ThemeMapsVST->SortColumn() >= 0)
        ThemeMapsVST->SortTree(ThemeMapsVST->SortColumn(), ThemeMapsVST->SortDirection());
}

const TThemeMapNode *TThemeMapsForm::FocusedMap() const
{
    TTreeNode *n = ThemeMapsVST->FocusedNode();
    if (!n)
        return nullptr;
    // The result points into Rows and lives only until the next FillTable.
    const TThemeMapNode &r = Rows.at(size_t(n->Id));
    return r.IsCat ? nullptr : &r;
}

void TThemeMapsForm::AddMap(int Tip)
{
    // An id of -1 stands for a map that does not exist yet; editing passes the real id.
    OpenThemeMapEditor(Tip, -1);
}

void TThemeMapsForm::EditBtnClick()
{
    const TThemeMapNode *r = FocusedMap();
    if (!r)
        return;
    // The check sits here, not at the button, so double click and Enter are covered as well.
    if (r->OwnerUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя редактировать тематическую карту, созданную другим пользователем!"));
        return;
    }
    OpenThemeMapEditor(r->Tip, r->Id);
}

void TThemeMapsForm::DelBtnClick()
{
    const TThemeMapNode *r = FocusedMap();
    if (!r)
        return;
    if (r->OwnerUser != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя удалить тематическую карту, созданную другим пользователем!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление текущей записи! Продолжить?")))
        return;
    // Copied out because FillTable clears Rows, after which r would dangle, while the id is still
    // needed below.
    const int id = r->Id;
    if (!RunShowingErrors([id] {
            // VarRef needs a variable it can refer to and the captured id is const, hence the
            // local copy. The last argument selects the operation: 3 deletes, 0 in FillTable
            // lists.
            int ref = id;
            DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(ref), QString(), 3});
        }))
        return;
    FillTable();
    // Reached only after the server has accepted the deletion, so a failed or declined one leaves
    // the manager's map alone.
    if (TThemeMapManadger *m = MainThemeMapManadger())
        m->Delete(id);
}

bool TThemeMapsForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ThemeMapsVST && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        // Covers both the main Enter key and the keypad one. Returning true consumes the key, so
        // the tree does not act on it too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
