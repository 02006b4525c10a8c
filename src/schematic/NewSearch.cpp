/*
 * Looks up schematic elements through the server's GetNames request and leads from a found one to
 * the schematic or to its contour. Showing the form refills the type list and disables the
 * acSearch action; closing it enables the action again. SearchClick turns the controls into
 * arguments through SearchArgs, copies the answer into Results and gives the grid a row for each
 * entry. A row carries the index of its entry, which is how ShowResult and GoToKonturClick get
 * back to the data. In address mode the house id is held in the "Tag" property of TextEdit, and
 * the visible text is just its caption.
 */
#include "schematic/NewSearch.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/Schem.h"
#include "schematic/SelectionSets.h"
#include "shell/AddressLinks.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const char *const kSearchAction = "acSearch";

// Does nothing when the main window has not supplied its action lookup or the lookup gives no
// action for the name, so the form also works without a main window.
void EnableSearchAction(bool Enabled)
{
    if (MainServices.Action)
        if (QAction *a = MainServices.Action(QString::fromLatin1(kSearchAction)))
            a->setEnabled(Enabled);
}

} // namespace

TNewSearchForm::TNewSearchForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewSearchForm"));
    setWindowTitle(QStringLiteral("Найти на схеме"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setMinimumHeight(400);
    resize(620, 420);
    auto *h = new QHBoxLayout(this);
    auto *params = new QGroupBox(QStringLiteral("Параметры поиска"), this);
    auto *pv = new QVBoxLayout(params);
    auto *byGB = new QGroupBox(QStringLiteral("Искать по"), params);
    auto *bv = new QVBoxLayout(byGB);
    ByNameRB = new QRadioButton(QStringLiteral("наименованию"), byGB);
    ByIdRB = new QRadioButton(QStringLiteral("идентификатор"), byGB);
    ByAddressRB = new QRadioButton(QStringLiteral("адрес"), byGB);
    for (QRadioButton *r : {ByNameRB, ByIdRB, ByAddressRB})
        bv->addWidget(r);
    // Checked before the toggled handlers are connected below: SearchTypeChange writes to
    // TextLabel and TextEdit, which do not exist yet at this point.
    ByNameRB->setChecked(true);
    pv->addWidget(byGB);
    pv->addWidget(new QLabel(QStringLiteral("Элемент"), params));
    ElemTypeCB = new QComboBox(params);
    pv->addWidget(ElemTypeCB);
    TextLabel = new QLabel(QStringLiteral("Текст"), params);
    pv->addWidget(TextLabel);
    TextEdit = new QLineEdit(params);
    // "Tag" is the chosen house id of the address mode; 0 stands for none.
    TextEdit->setProperty("Tag", 0);
    TextEdit->installEventFilter(this);
    pv->addWidget(TextEdit);
    // A switch between two buttons emits toggled twice, once for the one going off and once for
    // the one going on. Reacting to the second alone runs SearchTypeChange once per switch.
    for (QRadioButton *r : {ByNameRB, ByIdRB, ByAddressRB})
        connect(r, &QRadioButton::toggled, this, [this](bool On) {
            if (On)
                SearchTypeChange();
        });
    ExactCB = new QCheckBox(QStringLiteral("Точное наименование"), params);
    ExactCB->setToolTip(QStringLiteral("Поиск по полному совпадению наименования"));
    pv->addWidget(ExactCB);
    auto *areaGB = new QGroupBox(QStringLiteral("Область поиска"), params);
    auto *av = new QVBoxLayout(areaGB);
    CurrentKonturRB = new QRadioButton(QStringLiteral("Текущий контур"), areaGB);
    AllKontursRB = new QRadioButton(QStringLiteral("Все контура"), areaGB);
    NestedKontursRB = new QRadioButton(QStringLiteral("Вложенные "), areaGB);
    for (QRadioButton *r : {CurrentKonturRB, AllKontursRB, NestedKontursRB})
        av->addWidget(r);
    CurrentKonturRB->setChecked(true);
    pv->addWidget(areaGB);
    FindBtn = new QPushButton(QStringLiteral("Найти"), params);
    FindBtn->setToolTip(QStringLiteral("Найти элементы согласно заданной строке поиска"));
    // An auto-default button would take Enter for itself when focused; keyPressEvent is to run the
    // search instead.
    FindBtn->setAutoDefault(false);
    pv->addWidget(FindBtn);
    pv->addStretch(1);
    h->addWidget(params);

    auto *res = new QGroupBox(QStringLiteral("Результаты поиска"), this);
    auto *rv = new QVBoxLayout(res);
    ResultVST = new TTreeGrid(res);
    ResultVST->setRootIsDecorated(false);
    ResultVST->SetColumns({{QStringLiteral("Наименование"), 200}, {QStringLiteral("Контур"), 160}});
    ResultVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultVST->OnGetHint = [this](TTreeNode *Node, int Column) { return ResultVST->Text(Node, Column); };
    // A double click below the rows has no node and is ignored.
    ResultVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node)
            ShowResult();
    };
    rv->addWidget(ResultVST, 1);
    auto *bh = new QHBoxLayout;
    rv->addLayout(bh);
    ToKonturBtn = new QPushButton(QStringLiteral("в контур"), res);
    ToKonturBtn->setToolTip(QStringLiteral("Перейти в контур элемента"));
    ShowBtn = new QPushButton(QStringLiteral("Показать на схеме текущий элемент"), res);
    for (QPushButton *b : {ToKonturBtn, ShowBtn}) {
        b->setAutoDefault(false);
        bh->addWidget(b);
    }
    h->addWidget(res, 1);
    connect(FindBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { SearchClick(); }); });
    connect(ToKonturBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { GoToKonturClick(); }); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowResult(); });
}

// Runs at every show, not once, because the window outlives its closing: the type list has to
// follow the network that is active now.
void TNewSearchForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    EnableSearchAction(false);
    if (ParamSet.WindMonitors.SearchSavePos) {
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect work = s ? s->availableGeometry() : QRect();
        const QPoint p = ParamSet.WindMonitors.SearchPos;
        QPoint at = pos();
        // The two coordinates are checked separately against the available area of the screen.
        // With an area 1920 wide and 1080 high at the origin, a saved point (2500, 300) keeps the
        // current x and takes y = 300. With no screen the rectangle is empty and neither
        // coordinate passes.
        if (p.x() > work.left() && p.x() < work.right())
            at.setX(p.x());
        if (p.y() > work.top() && p.y() < work.bottom())
            at.setY(p.y());
        move(at);
    }
    ElemTypeCB->clear();
    const int base = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
    for (int t = 0; t < TObjTypesRegistry::Count(); ++t) {
        // The item's data is TypeInd, not the registry index t: SearchClick sends it to the server
        // and stores it in LastSearched, and ShowResult converts such codes back.
        const TObjTypeParams &p = ObjTypes().GetObjsArray(t);
        if (p.ObjType != obNil && p.isSearch && p.AllowInNet(base))
            ElemTypeCB->addItem(p.Cap, p.TypeInd);
    }
    // findData gives -1 when the type searched last is not offered in this network; the first type
    // is then taken. An empty list stays at -1, which SearchClick answers with a message.
    const int last = ElemTypeCB->findData(ParamSet.LastSearched);
    ElemTypeCB->setCurrentIndex(last >= 0 ? last : ElemTypeCB->count() > 0 ? 0 : -1);
    TextEdit->setFocus();
}

// Closing hides the form without destroying it, so the text, the radio buttons and the results are
// still there when ShowSearchForm finds it again.
void TNewSearchForm::closeEvent(QCloseEvent *Event)
{
    if (ParamSet.WindMonitors.SearchSavePos) {
        ParamSet.WindMonitors.SearchPos = pos();
        SaveParamSet();
    }
    EnableSearchAction(true);
    QDialog::closeEvent(Event);
}

void TNewSearchForm::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        RunShowingErrors([this] { SearchClick(); });
        return;
    }
    // QDialog's own handling of Escape rejects the dialog without a close event. Going through
    // close() makes closeEvent run, which stores the position and enables the action again.
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Gives TextEdit its address-mode behaviour: the field is read-only then, so a double click opens
// the house picker and Delete drops the chosen house. Returning true keeps the event from the line
// edit; in the other modes everything passes through.
bool TNewSearchForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == TextEdit && SearchType() == stAddress) {
        if (Event->type() == QEvent::MouseButtonDblClick) {
            RunShowingErrors([this] { PickHouse(); });
            return true;
        }
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
            SetHouse(0);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// The name mode is the fallback when neither of the other two buttons is checked. SearchClick
// passes the returned number to the server, so the order of the enum values matters.
int TNewSearchForm::SearchType() const
{
    return ByIdRB->isChecked() ? stId : ByAddressRB->isChecked() ? stAddress : stName;
}

// Resets the text and the house id together, so nothing entered in one mode is searched for in
// another.
void TNewSearchForm::SearchTypeChange()
{
    const int t = SearchType();
    TextLabel->setText(t == stId ? QStringLiteral("Идентификатор") : t == stAddress ? QStringLiteral("Адрес") : QStringLiteral("Текст"));
    TextEdit->setProperty("Tag", 0);
    TextEdit->setReadOnly(t == stAddress);
    TextEdit->setFrame(t != stAddress);
    TextEdit->setText(t == stAddress ? QStringLiteral("Не указан") : QString());
}

// Keeps the id for SearchArgs and shows the address the server gives for it. Zero or a negative id
// clears the choice without a request.
void TNewSearchForm::SetHouse(int Id)
{
    TextEdit->setProperty("Tag", Id);
    if (Id <= 0) {
        TextEdit->setText(QStringLiteral("Не указан"));
        return;
    }
    // cdsDop is a shared dataset that other windows use too: it is closed before the request, and
    // the guard closes it on every way out, including an exception.
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit guard{ds};
    DM->AppServer(QStringLiteral("Addresses"), {Id, 6});
    ds.Open();
    // A field absent from the answer counts as empty text.
    const auto text = [&](const char16_t *name) {
        TField *f = ds.FindField(name);
        return f ? f->AsString().trimmed() : QString();
    };
    TextEdit->setText(MakeAddressCaption(text(u"StreetCap"), text(u"ShortCap"), text(u"Number"), text(u"Block"), text(u"Structure"), QString(), QString()));
}

// The picker gets the current id and returns the new one through the same variable. Without a
// picker, on a false result or on id -1, chosen stays 0 and the field goes back to "Не указан".
// Picking the house already held, say 57 again, asks the server nothing.
void TNewSearchForm::PickHouse()
{
    int id = TextEdit->property("Tag").toInt();
    QString cap;
    int chosen = 0;
    if (AddressLinks.Pick && AddressLinks.Pick(this, 1, id, cap) && id != -1)
        chosen = id;
    if (chosen != TextEdit->property("Tag").toInt() || chosen == 0)
        SetHouse(chosen);
}

bool TNewSearchForm::SearchArgs(int &Area, QString &Text) const
{
    const int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : 0;
    // One number carries the search area: with contour 12 active it is 12 for that contour alone,
    // -12 for it with its nested ones and 0 for all contours.
    Area = AllKontursRB->isChecked() ? 0 : NestedKontursRB->isChecked() ? -kontur : kontur;
    switch (SearchType()) {
    case stId:
        Text = TextEdit->text();
        return true;
    case stAddress: {
        const int house = TextEdit->property("Tag").toInt();
        Text = QString::number(house);
        // Without a chosen house there is nothing to ask, and SearchClick stops before the
        // request.
        return house > 0;
    }
    default:
        // Percent signs on both sides ask for a match anywhere in the name: "abc" goes out as
        // "%abc%". With the exact option the text is sent as typed.
        Text = ExactCB->isChecked() ? TextEdit->text() : QLatin1Char('%') + TextEdit->text() + QLatin1Char('%');
        return true;
    }
}

void TNewSearchForm::SearchClick()
{
    if (ElemTypeCB->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не выбран тип элемента для поиска!"));
        return;
    }
    const int type = ElemTypeCB->currentData().toInt();
    // Changes the setting in memory; showEvent preselects this type next time.
    ParamSet.LastSearched = type;
    TWaitScope wait;
    // The rows and Results are cleared together, since the rows index into Results. This precedes
    // SearchArgs, so an address search without a house leaves an empty list, not the previous
    // answer.
    ResultVST->Clear();
    Results.clear();
    int area = 0;
    QString text;
    if (!SearchArgs(area, text))
        return;
    TClientDataSet &ds = DM->cdsPotrInfo;
    ds.Close();
    TCloseOnExit guard{ds};
    const int network = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    DM->AppServer(QStringLiteral("GetNames"), {network, area, type, SearchType(), text, QString()});
    ds.Open();
    TField *id = ds.FindField(u"Id"), *tip = ds.FindField(u"Tip"), *cap = ds.FindField(u"Caption"), *kon = ds.FindField(u"IdKontur"),
           *konCap = ds.FindField(u"KonturCap");
    // All five fields are needed for an entry; if one is absent the list stays empty.
    if (!id || !tip || !cap || !kon || !konCap)
        return;
    // The records are copied because the dataset is closed on return, while the rows are used long
    // afterwards.
    for (ds.First(); !ds.Eof(); ds.Next())
        Results.push_back({id->AsInteger(), tip->AsInteger(), cap->AsString(), kon->AsInteger(), konCap->AsString()});
    ResultVST->BeginUpdate();
    for (int i = 0; i < Results.size(); ++i) {
        // The index i becomes the node's Id, by which the row's entry is found later.
        TTreeNode *n = ResultVST->AddChild(nullptr, i);
        ResultVST->SetValue(n, 0, Results[i].Caption);
        ResultVST->SetValue(n, 1, Results[i].KonturCap);
    }
    ResultVST->EndUpdate();
}

// Quietly does nothing without a focused row, without an active schematic window or with an index
// outside Results.
void TNewSearchForm::ShowResult()
{
    TTreeNode *n = ResultVST->FocusedNode();
    TSchemForm *schem = TSchemForm::Active();
    if (!n || !schem || n->Id < 0 || n->Id >= Results.size())
        return;
    const TResNode &r = Results[n->Id];
    // The server's Tip is a type code, while ShowObject takes a TObjType value; a code unknown to
    // the registry is passed as 0.
    const TObjType t = GetObjTypeByTypeInd(r.Tip);
    schem->ShowObject(r.Id, t == obNil ? 0 : int(t));
}

void TNewSearchForm::GoToKonturClick()
{
    TTreeNode *n = ResultVST->FocusedNode();
    if (n && n->Id >= 0 && n->Id < Results.size())
        GoToKontur(Results[n->Id].IdKontur);
}

// Finds the existing form by the object name its constructor sets, among the direct children of
// MainWindow, so that name must stay the same in both places.
TNewSearchForm *ShowSearchForm(QWidget *MainWindow)
{
    auto *f = MainWindow ? MainWindow->findChild<TNewSearchForm *>(QStringLiteral("NewSearchForm"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!f)
        f = new TNewSearchForm(MainWindow);
    f->show();
    // show() does not bring a form that is already visible to the front, hence raise and activate.
    f->raise();
    f->activateWindow();
    return f;
}

void InstallNewSearch()
{
    // The owner window is looked up when the action is triggered, not at installation.
    MainHooks.Actions.insert(QString::fromLatin1(kSearchAction), [] { ShowSearchForm(ActionOwnerWindow(QString::fromLatin1(kSearchAction))); });
}
