/*
 * Finds chambers by name, lists the valves of the focused one and stores a valve's new position.
 * SearchTK fills the upper grid; a focus change there calls LoadArms, which fills the lower grid
 * from two server queries; a double click on a state goes through ToggleArm to WriteArmState. The
 * grid nodes hold plain pointers to records owned by fTKs and fArms, so a grid has to be cleared
 * before its records are deleted. The dataset DM->cdsDop serves loading, writing and the scheme
 * caption in turn, and is closed ahead of each query.
 */
#include "analysis/damage/SwitchArmsForm.h"
#include "analysis/damage/ArmSwitchInfoForm.h"
#include "model/ObjectsManadger.h"
#include "model/elements/ElemSupport.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

TTreeGrid *SwitchArmsGrid(QWidget *Parent, const QStringList &Captions)
{
    auto *g = new TTreeGrid(Parent);
    QVector<TGridColumn> cols;
    for (const QString &c : Captions) {
        TGridColumn col;
        col.Caption = c;
        col.Width = 180;
        cols << col;
    }
    g->SetColumns(cols);
    g->setRootIsDecorated(false);
    return g;
}

} // namespace

TSwitchArmsForm::TSwitchArmsForm(QWidget *Owner) : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Closing the window deletes the form, so a pointer kept elsewhere dangles after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SwitchArmsForm"));
    setWindowTitle(QStringLiteral("Переключение запорной арматуры"));
    resize(520, 560);
    auto *top = new QVBoxLayout(this);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Наименование камеры"), this));
    TKNameEdit = new QLineEdit(this);
    SearchBtn = new QToolButton(this);
    SearchBtn->setText(QStringLiteral("..."));
    SearchBtn->setToolTip(QStringLiteral("Поиск элемента по наименованию"));
    search->addWidget(TKNameEdit, 1);
    search->addWidget(SearchBtn);
    top->addLayout(search);
    // The chamber list of the search frame without its columns "Филиал" and "Предприятие".
    TKVST = SwitchArmsGrid(this, {QStringLiteral("Наименование"), QStringLiteral("Контур")});
    // The texts are read from the record when the grid asks for them, so a changed record needs
    // just a repaint of its node.
    TKVST->OnGetText = [this](TTreeNode *n, int c) {
        const TTKNode *t = n ? n->DataAs<TTKNode>() : nullptr;
        return !t ? QString() : c == 0 ? t->Caption : t->KonturCap;
    };
    TKVST->OnGetHint = TKVST->OnGetText;
    // Losing the focus passes id 0, which empties the valve list.
    TKVST->OnFocusChanged = [this](TTreeNode *n) {
        const TTKNode *t = n ? n->DataAs<TTKNode>() : nullptr;
        LoadArms(t ? t->Id : 0);
    };
    top->addWidget(TKVST, 1);
    auto *tkButtons = new QHBoxLayout;
    // "cхема" starts with a Latin c.
    SchemBtn = new QPushButton(QStringLiteral("cхема"), this);
    SchemBtn->setToolTip(QStringLiteral("Открыть схему камеры"));
    ShowBtn = new QPushButton(QStringLiteral("показать"), this);
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущую камеру"));
    tkButtons->addWidget(SchemBtn);
    tkButtons->addWidget(ShowBtn);
    tkButtons->addStretch();
    top->addLayout(tkButtons);
    ArmVST = SwitchArmsGrid(this, {QStringLiteral("Наименование"), QStringLiteral("Состояние")});
    ArmVST->OnGetText = [this](TTreeNode *n, int c) {
        const TArmNode *a = ArmOf(n);
        if (!a)
            return QString();
        return c == 0 ? a->Caption : a->NewSost ? QStringLiteral("открыта") : QStringLiteral("закрыта");
    };
    ArmVST->OnGetHint = ArmVST->OnGetText;
    ArmVST->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &st) {
        if (const TArmNode *a = ArmOf(n); a && c == 1)
            st.TextColor = a->NewSost ? QColor(Qt::darkGreen) : QColor(Qt::red);
    };
    ArmVST->OnDblClick = [this](const TTreeHitInfo &h) {
        if (h.Node && h.Column == 1)
            ToggleArm(h.Node);
    };
    top->addWidget(ArmVST, 1);
    // The caption keeps its two blanks.
    CreateEventBtn = new QPushButton(QStringLiteral("Создать событие переключения без изменения состояния запорной арматуры в  программе"), this);
    top->addWidget(CreateEventBtn);

    connect(TKNameEdit, &QLineEdit::returnPressed, this, [this] { SearchTK(); });
    connect(SearchBtn, &QToolButton::clicked, this, [this] { SearchTK(); });
    connect(SchemBtn, &QPushButton::clicked, this, [this] { SchemBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(CreateEventBtn, &QPushButton::clicked, this, [this] { CreateEventBtnClick(); });
}

// The grids go by hand ahead of the base class; a deleted child leaves its parent's list, so
// QWidget does not delete it again.
TSwitchArmsForm::~TSwitchArmsForm()
{
    // The grids read the rows while they go.
    delete TKVST;
    delete ArmVST;
    qDeleteAll(fTKs);
    qDeleteAll(fArms);
}

const TArmNode *TSwitchArmsForm::ArmOf(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TArmNode>() : nullptr;
}

const TTKNode *TSwitchArmsForm::FocusedTK() const
{
    TTreeNode *n = TKVST->FocusedNode();
    return n ? n->DataAs<TTKNode>() : nullptr;
}

void TSwitchArmsForm::SearchTK()
{
    TWaitScope wait;
    // Drops the valves of the previous chamber and sets fIdTK to 0, so no valve can be switched
    // for a chamber that is no longer listed.
    LoadArms(0);
    TKVST->Clear();
    // The nodes pointing at these records went with Clear above; the reverse order would leave
    // them dangling.
    qDeleteAll(fTKs);
    fTKs.clear();
    if (!ObjectsManadger)
        return;
    TClientDataSet &ds = DM->cdsPotrInfo;
    TCloseOnExit closing{ds};
    ds.Close();
    int network = ObjectsManadger->ActiveNetwork.Id, tip = ObjectsManadger->GetObjsArray(obTKam).TypeInd;
    // The text 12 is sent as %12%; an empty box sends %%.
    QString mask = QLatin1Char('%') + TKNameEdit->text() + QLatin1Char('%');
    DM->AppServer(QStringLiteral("GetNames"), {VarRef(network), 0, VarRef(tip), 0, VarRef(mask), QString()});
    ds.Open();
    TKVST->BeginUpdate();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto *t = new TTKNode;
        t->Id = ds.FieldByName("Id").AsInteger();
        t->Caption = ds.FieldByName("Caption").AsString();
        t->IdKontur = ds.FieldByName("IdKontur").AsInteger();
        t->KonturCap = ds.FieldByName("KonturCap").AsString();
        fTKs << t;
        TKVST->AddChild(nullptr, t->Id, t);
    }
    TKVST->EndUpdate();
}

void TSwitchArmsForm::LoadArms(int IdTK)
{
    TWaitScope wait;
    ArmVST->Clear();
    qDeleteAll(fArms);
    fArms.clear();
    // Set before the queries, so it names the requested chamber even when no valve is found. With
    // 0, ToggleArm and CreateEventBtnClick do nothing.
    fIdTK = IdTK;
    if (IdTK <= 0)
        return;
    ArmVST->BeginUpdate();
    const auto add = [this](int Id, const QString &Caption, bool Open, bool FromSchem, bool IsPod) {
        // Aggregate initialisation: the values follow the field order of TArmNode, where three
        // neighbouring flags are all bool, so a swap would compile unnoticed.
        auto *a = new TArmNode{Id, Caption, Open, FromSchem, IsPod};
        fArms << a;
        ArmVST->AddChild(nullptr, Id, a);
    };
    // A server error must not leave the grid locked in its update: the catch ends the update and
    // passes the error on. Valves added before it stay listed and owned by fArms.
    try {
        int tk = IdTK, network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0, object = CurrObjectId;
        {
            TClientDataSet &ds = DM->cdsSpisok;
            TCloseOnExit closing{ds};
            ds.Close();
            DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(network), VarRef(object), 10});
            ds.Open();
            // One pipe row can give two valves. With both Pod and Obr set, id 7 appears twice
            // under the same Id, and IsPod alone tells the supply valve from the return one.
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int id = ds.FieldByName("Id").AsInteger();
                if (ds.FieldByName("Pod").AsBoolean())
                    add(id, QStringLiteral("[П]") + ds.FieldByName("CapP").AsString(), ds.FieldByName("StepP").AsFloat() > 0, false, true);
                // A Latin capital O.
                if (ds.FieldByName("Obr").AsBoolean())
                    add(id, QStringLiteral("[O]") + ds.FieldByName("CapO").AsString(), ds.FieldByName("StepO").AsFloat() > 0, false, false);
            }
        }
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("KameraSchem"), {0, VarRef(object), 0, VarRef(tk), 0, 31});
        ds.Open();
        // For these valves FromSchem decides how they are stored; IsPod is fixed at true and does
        // not affect the field written.
        for (ds.First(); !ds.Eof(); ds.Next())
            add(ds.FieldByName("Id").AsInteger(), ds.FieldByName("Caption").AsString(), ds.FieldByName("Step").AsFloat() > 0, true, true);
    } catch (...) {
        ArmVST->EndUpdate();
        throw;
    }
    ArmVST->EndUpdate();
}

void TSwitchArmsForm::ToggleArm(TTreeNode *Node)
{
    TArmNode *found = Node ? Node->DataAs<TArmNode>() : nullptr;
    if (!found || fIdTK <= 0)
        return;
    TArmNode &a = *found;
    const bool was = a.NewSost;
    // The record flips before the dialog and the write, so the grid already shows the requested
    // state; the failing paths below have to undo it.
    a.NewSost = !was;
    ArmVST->InvalidateNode(Node);
    if (IsARMJournal) {
        TArmSwitchInfoForm f(this);
        f.IdArm = a.Id;
        f.IdTK = fIdTK;
        f.IdObject = CurrObjectId;
        // NewSost already holds the new position, so the old one is its opposite: opening a shut
        // valve gives 0 and 100.
        f.OldSost = a.NewSost ? 0 : 100;
        f.NewSost = a.NewSost ? 100 : 0;
        f.InSchem = a.FromSchem;
        f.IsPod = a.IsPod;
        f.SetCanChange(true);
        // A cancelled event cancels the switching too: the old state returns and nothing is
        // written.
        if (f.exec() != QDialog::Accepted) {
            a.NewSost = was;
            ArmVST->InvalidateNode(Node);
            return;
        }
    }
    // The reference a points into fArms, whose records LoadArms deletes; the copy does not depend
    // on them.
    const TArmNode arm = a;
    if (!WriteArmState(arm)) {
        // The stored state again, not what was asked for.
        LoadArms(fIdTK);
        return;
    }
    // A valve of the internal scheme skips this update; a pipe-end valve triggers it once its
    // position is stored.
    if (ObjectsManadger && !arm.FromSchem)
        ObjectsManadger->UpdateZadsByTK(fIdTK);
}

// Fetches the valve's row, edits it and sends it to the server. An empty result, a refused update
// and an exception all end in the same message and false, on which ToggleArm reloads the list.
bool TSwitchArmsForm::WriteArmState(const TArmNode &Arm)
{
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    try {
        ds.Close();
        int id = Arm.Id, object = CurrObjectId, tk = fIdTK;
        // The split mirrors LoadArms: a valve is written through the same server method that
        // listed it.
        if (Arm.FromSchem)
            DM->AppServer(QStringLiteral("KameraSchem"), {VarRef(id), VarRef(object), 0, tk, 0, 32});
        else
            DM->AppServer(QStringLiteral("TKarm"), {tk, VarRef(id), VarRef(object), 2});
        ds.Open();
        if (!ds.IsEmpty()) {
            ds.Edit();
            // A stored step is reduced to 1 or 0. A valve at 0.4 is listed as open; switching it
            // shut stores 0, and opening it again stores 1, not 0.4.
            ds.FieldByName(Arm.FromSchem ? "Step" : Arm.IsPod ? "StepP" : "StepO").SetAsFloat(Arm.NewSost ? 1 : 0);
            ds.Post();
            if (ApplyUpdatesOrShow(ds, QString()))
                return true;
            qWarning("valve position refused: %s", qPrintable(ds.LastApplyErrors().join(QLatin1Char(' '))));
            // Takes the refused change out of the dataset, which other queries of this form use as
            // well.
            ds.CancelUpdates();
        }
    } catch (const std::exception &e) {
        qWarning("valve position not stored: %s", e.what());
    }
    ShowMessage(QStringLiteral("Ошибка записи данных"));
    return false;
}

void TSwitchArmsForm::CreateEventBtnClick()
{
    const TArmNode *a = ArmOf(ArmVST->FocusedNode());
    if (!a || fIdTK <= 0)
        return;
    TArmSwitchInfoForm f(this);
    f.IdArm = a->Id;
    f.IdTK = fIdTK;
    f.IdObject = CurrObjectId;
    // Nothing is flipped here, so the event describes a switch into the state now shown: for an
    // open valve, from 0 to 100. The stored position is not touched, whatever the dialog returns.
    f.OldSost = a->NewSost ? 0 : 100;
    f.NewSost = a->NewSost ? 100 : 0;
    f.InSchem = a->FromSchem;
    f.IsPod = a->IsPod;
    f.SetCanChange(true);
    f.exec();
}

void TSwitchArmsForm::SchemBtnClick()
{
    const TTKNode *t = FocusedTK();
    if (!t)
        return;
    int id = t->Id, object = CurrObjectId, network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    int schem = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), 0, 0, 4}).toInt();
    // No scheme was found for the chamber, so no window opens.
    if (schem <= 0)
        return;
    QString caption = t->Caption;
    // A chamber without a name takes the caption of its scheme for the window title.
    if (caption.trimmed().isEmpty()) {
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(schem), VarRef(object), 0, 0, 0, 2});
        ds.Open();
        caption = ds.FieldByName("Caption").AsString();
    }
    NewSchemWindow(TElemSchemKind::stKamera, t->Id, caption, schem, true);
}

void TSwitchArmsForm::ShowBtnClick()
{
    const TTKNode *t = FocusedTK();
    if (!t)
        return;
    // The chamber can be shown just in a scheme window that is already open; none is opened for
    // it.
    if (TSchemFormBase *f = ActiveSchemForm())
        f->ShowObject(t->Id, obTKam);
    else
        ShowMessage(QStringLiteral("Нет открытого окна схемы"));
}
