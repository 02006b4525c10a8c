/*
 * Keeps the program's message panel: timed lines in a tree, some carrying a link to a schematic
 * element that the menu can show or select. Callers use the free AddMsg, which passes the line to
 * the panel if it exists and otherwise logs it. The panel moves calls from other threads to its
 * own, stores a record in fNodes and gives the tree a bare pointer to it, so the tree must be
 * emptied before the records go. InstallMsgForm also routes the program's message and bad-element
 * hooks here while the panel lives.
 */
#include "schematic/Msg.h"
#include "exchange/Workbook.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "platform/MessageBox.h"
#include "platform/PanelFrame.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>

QPointer<TMsgForm> MsgForm;
// Counts the link objects in existence, raised by the constructor and lowered by the destructor.
// It is atomic because links can be made on other threads than the panel's.
std::atomic<int> TMsgGlobObj::Alive{0};

TMsgGlobObj::TMsgGlobObj(int _Id, int _ObjType) : Id(_Id), ObjType(_ObjType)
{
    ++Alive;
}

TMsgGlobObj::~TMsgGlobObj()
{
    --Alive;
}

TMsgElemSchemObj::TMsgElemSchemObj(int _Id, int _ObjType, int _ChildId, int _ChildTip)
    : TMsgGlobObj(_Id, _ObjType), childId(_ChildId), childTip(_ChildTip)
{
}

namespace {

// Milliseconds since the first call. Unlike the time of day it does not jump when the system clock
// is set, so differences can be trusted for the repaint limit.
qint64 MonotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// The loaded element a link names: the first type with its code, then its id there.
TSchemObject *LinkedElement(const TMsgGlobObj &Link)
{
    const TObjType type = GetObjTypeByTypeInd(Link.ObjType);
    TSchemObjectsArr *a = ObjectsManadger && type != obNil ? ObjectsManadger->Objects(type) : nullptr;
    return a ? a->Find(Link.Id) : nullptr;
}

} // namespace

TMsgForm::TMsgForm(QWidget *AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("MsgForm"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    SystemPanel = new QWidget(this);
    SystemPanel->setObjectName(QStringLiteral("SystemPanel"));
    auto *h = new QHBoxLayout(SystemPanel);
    h->setContentsMargins(4, 2, 4, 2);
    CapLab = new QLabel(QStringLiteral("Сообщения"), SystemPanel);
    CapLab->setObjectName(QStringLiteral("CapLab"));
    AutoScrollCB = new QCheckBox(QStringLiteral("Автопрокрутка"), SystemPanel);
    AutoScrollCB->setObjectName(QStringLiteral("AutoScrollCB"));
    h->addWidget(CapLab);
    h->addStretch(1);
    h->addWidget(AutoScrollCB);
    v->addWidget(SystemPanel);

    MsgTree = new TTreeGrid(this);
    MsgTree->setObjectName(QStringLiteral("MsgTree"));
    MsgTree->SetColumns({{QStringLiteral("Время"), 110}, {QStringLiteral("Сообщение"), 400}});
    MsgTree->header()->setStretchLastSection(true);
    MsgTree->HeaderSorting = false;
    MsgTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(MsgTree, 1);
    // The tree stores no text of its own: it asks here for each cell and reads the record behind
    // the node.
    MsgTree->OnGetText = [this](TTreeNode *n, int c) {
        const PMsgNode d = NodeData(n);
        return !d ? QString() : c == 0 ? d->aDate : d->Msg;
    };
    MsgTree->OnGetHint = [this](TTreeNode *n, int c) { return MsgTree->Text(n, c); };
    MsgTree->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &s) {
        const PMsgNode d = NodeData(n);
        if (!d)
            return;
        // Errors are red and bold, lmtText is black and plain, and the other kinds are black and
        // bold.
        s.TextColor = d->Mode == lmtError ? QColor(255, 0, 0) : QColor(0, 0, 0);
        s.Bold = d->Mode != lmtText;
    };
    MsgTree->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (hit.Node) {
            // ShowObjItemClick works on the focused node, so the line under the mouse is focused
            // first.
            MsgTree->SetFocusedNode(hit.Node);
            ShowObjItemClick();
        }
    };

    MsgsPopMenu = new QMenu(this);
    MsgsPopMenu->setObjectName(QStringLiteral("MsgsPopMenu"));
    ShowObjItem = MsgsPopMenu->addAction(QStringLiteral("Показать объект"), this, [this] { RunShowingErrors([this] { ShowObjItemClick(); }); });
    ShowChildObjItem = MsgsPopMenu->addAction(QStringLiteral("Показать на внутренней схеме"), this, [this] {
        RunShowingErrors([this] { ShowChildObjItemClick(); });
    });
    SelObjItem = MsgsPopMenu->addAction(QStringLiteral("Выделить на схеме"), this, [this] { RunShowingErrors([this] { SelObjItemClick(); }); });
    ClearMsgsItem = MsgsPopMenu->addAction(QStringLiteral("Очистить"), this, [this] { ClearMsgsItemClick(); });
    SaveToFileItem = MsgsPopMenu->addAction(QStringLiteral("Сохранить в файл"), this, [this] { RunShowingErrors([this] { SaveToFileItemClick(); }); });
    ExcelItem = MsgsPopMenu->addAction(QStringLiteral("Экспорт в Excel"), this, [this] { RunShowingErrors([this] { ExcelItemClick(); }); });
    MsgTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MsgTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // a right click selects the line under it
        if (TTreeNode *n = MsgTree->HitTest(at).Node)
            MsgTree->SetFocusedNode(n);
        // Runs after the focus change, because the visible items depend on the focused line.
        MsgsPopMenuPopup();
        MsgsPopMenu->popup(MsgTree->viewport()->mapToGlobal(at));
    });

    // Held in a member so that another way of asking can be put in its place. An empty name means
    // the user cancelled.
    AskTextFileName = [](QWidget *Parent) {
        return QFileDialog::getSaveFileName(Parent, QString(), QCoreApplication::applicationDirPath(),
                                            QStringLiteral("TXT (*.txt)"));
    };
}

TMsgForm::~TMsgForm()
{
    // The nodes point to records that fNodes owns, so they go first.
    MsgTree->Clear();
    fNodes.clear();
}

PMsgNode TMsgForm::NodeData(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TMsgNode>() : nullptr;
}

// Takes ownership of _Obj. On the panel's thread it returns the new record, valid until the lines
// are cleared; from another thread it returns null, since the line does not exist yet.
PMsgNode TMsgForm::AddMsg(const QString &_Msg, TVLMsgType _Mode, bool _ToParent, TMsgGlobObj *_Obj)
{
    if (QThread::currentThread() != thread()) {
        // the grid belongs to the main thread: the line goes there, queued behind earlier ones
        QPointer<TMsgForm> self(this);
        // The text is captured by value, as the caller's string may be gone when the call runs.
        // The link travels along and passes to the record there.
        QMetaObject::invokeMethod(
            this,
            [self, _Msg, _Mode, _ToParent, _Obj] {
                if (self)
                    self->AddOnMainThread(_Msg, _Mode, _ToParent, _Obj);
                else
                    delete _Obj;
            },
            Qt::QueuedConnection);
        return nullptr;
    }
    return AddOnMainThread(_Msg, _Mode, _ToParent, _Obj);
}

PMsgNode TMsgForm::AddOnMainThread(const QString &_Msg, TVLMsgType _Mode, bool _ToParent, TMsgGlobObj *_Obj)
{
    auto data = std::make_unique<TMsgNode>();
    // the time text, formatted once a second
    const QTime now = QTime::currentTime();
    // Lines within one second share the text: 12:30:45.200 and 12:30:45.900 both give second 45045
    // and "[12:30:45]". The empty check makes sure that the very first line gets a text.
    if (now.msecsSinceStartOfDay() / 1000 != fDateSecond || fDateText.isEmpty()) {
        fDateSecond = now.msecsSinceStartOfDay() / 1000;
        fDateText = QStringLiteral("[") + now.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("]");
    }
    data->aDate = fDateText;
    data->Msg = _Msg;
    data->Mode = _Mode;
    data->Obj.reset(_Obj);
    // Taken before the move. The record itself stays where it is on the heap, so the pointer
    // remains good while fNodes grows.
    const PMsgNode d = data.get();
    fNodes.push_back(std::move(data));
    // A child line goes under the last top-level line; when there is none yet, it becomes a
    // top-level line itself.
    TTreeNode *parent = _ToParent && MsgTree->TopCount() > 0 ? MsgTree->TopNode(MsgTree->TopCount() - 1) : nullptr;
    TTreeNode *n = MsgTree->AddChild(parent, 0, d);
    if (AutoScrollCB->isChecked())
        MsgTree->scrollTo(MsgTree->IndexOf(n));
    // the line shows at once, also during long work (at most every 50 ms, so that a burst of
    // lines is not painted line by line)
    const qint64 ms = MonotonicMs();
    if (ms - fLastShown >= 50) {
        // Stored before the events run: a line queued by another thread can be delivered in there
        // and enter this method again, and it must not find the 50 ms still elapsed.
        fLastShown = ms;
        // User input is held back, so a click cannot start another command in the middle of the
        // caller's work.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // A new line opens a hidden panel. This goes through the action if there is one, so that its
    // check mark agrees with the panel; without it the parent is shown directly.
    if (QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acMsgForm")) : nullptr) {
        if (a->isCheckable() && !a->isChecked())
            a->trigger();
    } else if (parentWidget() && parentWidget()->isHidden()) {
        parentWidget()->show();
    }
    return d;
}

void TMsgForm::ClearMsg()
{
    MsgTree->BeginUpdate();
    // The tree is emptied before the records, as in the destructor. Pointers returned by AddMsg
    // are invalid after this.
    MsgTree->Clear();
    MsgTree->EndUpdate();
    fNodes.clear();
}

// One string per record, such as "[12:30:45] text", in the order the tree gives its nodes.
// SaveToFile writes these.
QStringList TMsgForm::Lines() const
{
    QStringList out;
    for (TTreeNode *n : MsgTree->Nodes())
        if (const PMsgNode d = NodeData(n))
            out << d->aDate + QLatin1Char(' ') + d->Msg;
    return out;
}

void TMsgForm::MsgsPopMenuPopup()
{
    const PMsgNode d = NodeData(MsgTree->FocusedNode());
    const bool linked = d && d->Obj;
    ShowObjItem->setVisible(linked);
    SelObjItem->setVisible(linked);
    // Only a link of the derived type names something on an inner schematic, and only a positive
    // childId counts; a plain link leaves the item hidden.
    const auto *inner = linked ? dynamic_cast<const TMsgElemSchemObj *>(d->Obj.get()) : nullptr;
    ShowChildObjItem->setVisible(inner && inner->childId > 0);
}

void TMsgForm::ShowObjItemClick()
{
    const PMsgNode d = NodeData(MsgTree->FocusedNode());
    if (!d || !d->Obj)
        return;
    // The link holds a type code, which is turned into the object type only now. Without an active
    // schematic window nothing happens.
    if (TSchemFormBase *f = ActiveSchemForm())
        f->ShowObject(d->Obj->Id, GetObjTypeByTypeInd(d->Obj->ObjType));
}

void TMsgForm::ShowChildObjItemClick()
{
    const PMsgNode d = NodeData(MsgTree->FocusedNode());
    // The cast gives null both for a line without a link and for a plain link, so one test below
    // covers the two.
    const auto *inner = d ? dynamic_cast<const TMsgElemSchemObj *>(d->Obj.get()) : nullptr;
    if (!inner || inner->childId <= 0)
        return;
    TSchemObject *e = LinkedElement(*inner);
    // The element may have been deleted or unloaded since the message was written.
    if (!e)
        return;
    // Copied before OpenSchem, so that nothing is read from the record afterwards: opening a
    // window may run code that clears the messages.
    const int childId = inner->childId, childTip = inner->childTip;
    if (TElemSchemForm *w = e->OpenSchem())
        CallHook(ElemWindowLinks.ShowInElemSchem, w, childId, childTip);
}

void TMsgForm::SelObjItemClick()
{
    const PMsgNode d = NodeData(MsgTree->FocusedNode());
    if (!d || !d->Obj || !ObjectsManadger)
        return;
    const TObjType type = GetObjTypeByTypeInd(d->Obj->ObjType);
    // An unknown type code selects nothing, but the windows are still updated below.
    if (TSchemObjectsArr *a = type != obNil ? ObjectsManadger->Objects(type) : nullptr)
        a->SelectById(d->Obj->Id);
    CallHook(MainServices.UpdateSchemWindows);
}

void TMsgForm::ClearMsgsItemClick()
{
    ClearMsg();
}

// Writes the lines as UTF-8 with CR LF ends. On failure the user gets a message, the log gets the
// reason, and the result is false.
bool TMsgForm::SaveToFile(const QString &FileName)
{
    QByteArray text;
    for (const QString &line : Lines())
        text += line.toUtf8() + "\r\n";
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(FileName);
    // A short write counts as a failure too, and commit is reached only after a full one.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        qWarning().noquote() << "message panel: writing" << FileName << "failed:" << f.errorString();
        ShowMessage(QStringLiteral("Не удалось записать файл %1").arg(FileName));
        return false;
    }
    return true;
}

void TMsgForm::SaveToFileItemClick()
{
    const QString name = AskTextFileName ? AskTextFileName(window()) : QString();
    if (!name.isEmpty())
        SaveToFile(name);
}

void TMsgForm::ExcelItemClick()
{
    QString name = AskExcelFileName ? AskExcelFileName(window(), kExcelFilter) : QString();
    if (name.isEmpty())
        return;
    TWorkbook book;
    book.SetText(0, 0, QStringLiteral("Время"));
    book.SetText(1, 0, QStringLiteral("Сообщение"));
    book.SetRowBold(0, true);
    book.SetRowWrap(0, true);
    // Row 0 holds the headings, so the lines start at 1. SetText takes the column first, then the
    // row.
    int row = 1;
    for (TTreeNode *n : MsgTree->Nodes())
        if (const PMsgNode d = NodeData(n)) {
            book.SetText(0, row, d->aDate);
            book.SetText(1, row, d->Msg);
            ++row;
        }
    book.FitColumn(0);
    book.FitColumn(1);
    SaveWorkbookShowingErrors(book, name);
}

// The entry point for the rest of the program, usable before the panel is made and after it is
// gone. The caller gives _Obj away in either case and must not delete it.
PMsgNode AddMsg(const QString &_Msg, TVLMsgType _Mode, bool _ToParent, TMsgGlobObj *_Obj)
{
    if (TMsgForm *f = MsgForm.data())
        return f->AddMsg(_Msg, _Mode, _ToParent, _Obj);
    qWarning().noquote() << _Msg;
    // No record will take the link over, so it is released here.
    delete _Obj;
    return nullptr;
}

// Only registers the hook; the panel is made when the main window calls it with the widget that is
// to hold it.
void InstallMsgForm()
{
    MainHooks.InitMsgForm = [](QWidget *LogsPanel) {
        if (!LogsPanel)
            return;
        auto *form = PanelFrame<TMsgForm>(LogsPanel);
        MsgForm = form;
        // a line also reaches whoever listened before (a test's capture)
        MessageLineHook = [before = MessageLineHook](const QString &text) {
            // Goes through the free function, which looks MsgForm up at each call, so no pointer
            // to the panel is kept in the hook.
            AddMsg(text);
            if (before)
                before(text);
        };
        BadElementHook = [](const TBadElement &bad) {
            // The id and type code go into a link, so that the user can jump from the error line
            // to the element. AddMsg takes the link over.
            AddMsg(BadElementLine(bad.Id), lmtError, false, new TMsgGlobObj(bad.Id, bad.TypeInd));
        };
        // Once the panel is gone, a bad element is reported as a plain message line without a
        // link.
        QObject::connect(form, &QObject::destroyed, [] {
            MessageLineHook = nullptr;
            BadElementHook = [](const TBadElement &bad) { AddMessageLine(BadElementLine(bad.Id)); };
        });
    };
}
