// The settings dialog: frame, navigation and the controls of the pages.
#include "app/settings/ParamsForm.h"
#include "app/settings/ParamsFormKit.h"
#include "geo/SystemCoordinates.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/raster/RastrTile.h"
#include "model/ObjectsManadger.h"
#include "schemcore/VLColors.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "platform/core/IniFile.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// The screens are counted on each call, not once at start, so a monitor plugged in later is seen.
// Being a replaceable function object, it can also be given another count in place of the real
// one.
std::function<int()> ParamsMonitorCount = [] { return int(QGuiApplication::screens().size()); };

// ---------------------------------------------------------------------------------------------
// TRadioGroup

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent)
    : QGroupBox(Caption, Parent), fGroup(new QButtonGroup(this))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    l->setSpacing(1);
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items.at(i), this);
        // The item's position becomes its button id, which is what lets ItemIndex and SetItemIndex
        // work with plain indices. Qt would hand out negative ids if none were given.
        fGroup->addButton(b, i);
        l->addWidget(b);
    }
}

// Gives -1 when no button is checked, which is the state SetItemIndex leaves for an index outside
// the list.
int TRadioGroup::ItemIndex() const
{
    return fGroup->checkedId();
}

// An index that has no button clears the choice instead of being ignored. With three items, 1
// checks the second button, while 3 or -1 leaves all three unchecked, so an unexpected stored
// value is not shown as a valid one.
void TRadioGroup::SetItemIndex(int Index)
{
    if (QAbstractButton *b = fGroup->button(Index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
    // buttons are cleared and put back right after. Without the last step several buttons could be
    // checked at once.
    fGroup->setExclusive(false);
    for (QAbstractButton *b : fGroup->buttons())
        b->setChecked(false);
    fGroup->setExclusive(true);
}

// The cast holds because the constructor puts nothing but radio buttons into the group. An index
// without a button gives null.
QRadioButton *TRadioGroup::Button(int Index) const
{
    return static_cast<QRadioButton *>(fGroup->button(Index));
}

// ---------------------------------------------------------------------------------------------
// Frame

namespace {
// One node of the navigation tree. The position in kPages is the page number used throughout: as
// the node's id, as the index in the page stack and as the index in ChangedPages. Inserting a page
// in the middle therefore means renumbering the AddPage calls and the parent numbers after it.
struct TPageDef
{
    const char *Caption;
    // The parent has to stand before its children, because BuildFrame looks it up among the nodes
    // already created: page 14 can hang under 13, but not the other way round.
    int Parent; // page index of the parent node, -1 for a top node
};

// Both "o" of page 2 are Latin letters, as the page has always been named.
const TPageDef kPages[TParamsForm::PagesCount] = {
    {"Рабочее поле", -1},       {"Расчет", -1},   {"Теплoвые пoтери", 1},      {"Водоотведение", 1},
    {"Отображение", -1},        {"Цвета", 4},     {"Дерево контуров", 4},      {"Начальные значения", -1},
    {"Тепловые потери", 7},     {"Окна", -1},     {"Печать", -1},              {"Редактор", -1},
    {"Энергоэффективность", -1}, {"Элементы", -1}, {"Отображение", 13},        {"Таблицы и паспорта", -1},
    {"Обновление", -1},         {"Диспетчеризация", -1},
};
} // namespace

// The order of the steps matters. The frame creates the page stack that AddPage fills, the pages
// create the controls that FillControls writes to, and ChangedPages must be complete before the
// first page is selected, since PagesTreeViewChange ignores a node whose id is beyond that list.
// What FormShow does is left until the dialog is first shown.
TParamsForm::TParamsForm(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Настройки"));
    setObjectName(QStringLiteral("ParamsForm"));
    // The three choosers are replaceable function objects, so the click handlers do not depend on
    // a particular dialog. This one returns an empty string when the user cancels, and
    // btnCashPathClick relies on that.
    ChooseFolder = [this](const QString &Title) { return QFileDialog::getExistingDirectory(this, Title); };
    ChooseColor = [this](int &Color) { return PickColorDialog(Color, this); };
    // Id is both input and output: it preselects the current projection and receives the new one.
    // On cancel neither argument is touched, so the caller can keep its old values.
    ChooseProjection = [this](int &Id, QString &Cap) {
        TGetProjectForm f(this);
        f.IdProj = Id;
        if (f.exec() != QDialog::Accepted)
            return false;
        // The results are copied out while the form still exists; it is destroyed when the lambda
        // returns.
        Id = f.IdProj;
        Cap = f.CapProj;
        return true;
    };
    BuildFrame();
    BuildPages();
    FillControls();
    // A child page is recorded with its parent's caption in front, so page 5 becomes "Отображение
    // -> Цвета". This also tells page 14, "Элементы -> Отображение", from the top page 4 of the
    // same name. Only one level is added, which is enough for the present table.
    for (int i = 0; i < PagesCount; ++i) {
        TChangedPage p;
        p.Caption = QString::fromUtf8(kPages[i].Caption);
        if (kPages[i].Parent >= 0)
            p.Caption = QString::fromUtf8(kPages[kPages[i].Parent].Caption) + QStringLiteral(" -> ") + p.Caption;
        ChangedPages << p;
    }
    CenterOnMonitor(this, ParamSet.WindMonitors.Params);
    // Selecting through the tree, and not in the stack directly, keeps the highlighted node and
    // the visible page together from the start.
    SelectPage(0);
}

TParamsForm::~TParamsForm() = default;

// Builds the tree on the left, the empty page stack on the right and the buttons below. The tree
// comes entirely from kPages; the stack gets its contents later from BuildPages.
void TParamsForm::BuildFrame()
{
    // The dialog is fixed at 701 by 490, so a page taller than the space left for it depends on
    // the scroll area that AddPage puts around it.
    setFixedSize(551 + 150, 430 + 60);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *body = new QHBoxLayout;
    PagesTreeView = new TTreeGrid(this);
    PagesTreeView->SetColumns({{QString(), 150}});
    PagesTreeView->header()->hide();
    PagesTreeView->HeaderSorting = false;
    PagesTreeView->setFixedWidth(156 + 40);
    PagesTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QVector<TTreeNode *> nodes;
    for (int i = 0; i < PagesCount; ++i) {
        TTreeNode *parent = kPages[i].Parent >= 0 ? nodes.at(kPages[i].Parent) : nullptr;
        // The page number is passed as the node's id. SelectPage searches by it and
        // PagesTreeViewChange uses it as an index, so it must stay equal to the position in
        // kPages.
        TTreeNode *n = PagesTreeView->AddChild(parent, i);
        PagesTreeView->SetValue(n, 0, QString::fromUtf8(kPages[i].Caption));
        // Appending one node per step keeps nodes[i] the node of page i, which the parent lookup
        // above needs on later turns.
        nodes << n;
    }
    // Expanding waits until the whole tree exists, because a parent gets its children only on
    // later turns of the loop above.
    for (TTreeNode *n : nodes)
        PagesTreeView->SetExpanded(n, true);
    // Set only after the nodes are in place, so filling the tree cannot call the handler.
    PagesTreeView->OnFocusChanged = [this](TTreeNode *n) { PagesTreeViewChange(n); };
    body->addWidget(PagesTreeView);
    Pages = new QStackedWidget(this);
    body->addWidget(Pages, 1);
    root->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setToolTip(QStringLiteral("Закрыть форму без сохранения последних изменений"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Сохранить изменения и закрыть форму"));
    OkBtn->setProperty("Tag", 0);
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    SaveBtn->setToolTip(QStringLiteral("Сохранить последние изменения, не закрывая формы настроек"));
    SaveBtn->setProperty("Tag", 1);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit field
    // would then press one of them. Turning this off keeps Enter from saving or closing while a
    // value is being typed.
    for (QPushButton *b : {CancelBtn, OkBtn, SaveBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    // The click handlers run inside RunShowingErrors, because Qt does not support an exception
    // leaving a slot. A new button whose handler can throw should be connected the same way.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { CancelBtnClick(); }); });
    // The argument separates the two saving buttons: 0 belongs to the one that saves and closes, 1
    // to the one that saves and leaves the dialog open.
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(0); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(1); }); });
}

// The stack holds the scroll area, while the caller gets the plain widget inside it to build on.
// Anyone reaching a page through the stack therefore meets the scroll area first; the inner widget
// can be found by its name, such as Page5.
QWidget *TParamsForm::AddPage(int Index)
{
    auto *scroll = new QScrollArea(Pages);
    // Lets the inner widget grow with the viewport. Otherwise it would keep its own size and leave
    // the controls in a narrow block.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("Page%1").arg(Index));
    scroll->setWidget(page);
    // QStackedWidget appends when the index is beyond its end, so pages must be added in rising
    // order without gaps. If page 7 were added before page 6, both would land on the wrong index
    // and the tree would open the wrong page.
    Pages->insertWidget(Index, scroll);
    return page;
}

// Moves the focus in the tree and leaves it to the tree's focus handler to switch the stack. A
// number without a node is ignored and the current page stays.
void TParamsForm::SelectPage(int Page)
{
    if (TTreeNode *n = PagesTreeView->FindById(Page))
        PagesTreeView->SetFocusedNode(n);
}

int TParamsForm::CurrentPage() const
{
    return Pages->currentIndex();
}

// Brings the stack in line with the focused node. The node can be null when the tree has no focus,
// and ids are checked against ChangedPages, so a call made before that list is filled does
// nothing.
void TParamsForm::PagesTreeViewChange(TTreeNode *Node)
{
    if (!Node || Node->Id < 0 || Node->Id >= ChangedPages.size())
        return;
    Pages->setCurrentIndex(Node->Id);
    // The mark means that the page has been opened, not that a control was edited. It is never
    // taken back here, so it stays set after the user moves on to another page.
    ChangedPages[Node->Id].IsChanged = true;
}

// Qt sends a show event each time the dialog becomes visible again, so fShown limits FormShow to
// the first one. Running it again would overwrite a projection chosen in the meantime.
void TParamsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!fShown) {
        // Set before the call, so a show event that arrives while FormShow is still running does
        // not start it a second time.
        fShown = true;
        FormShow();
    }
}

// Does the part of the filling that FillControls leaves out. Both coordinate-system objects are
// used without a null test, so they have to exist before the dialog is shown.
void TParamsForm::FormShow()
{
    BuildElemParams();
    LoadKontFonts();
    // The id is the value being edited; the read-only field beside it shows just the caption.
    // btnProjClick starts from this id and replaces the two together.
    IdProj = ViewSystemCoord->Id;
    edProj->setText(ViewSystemCoord->Caption);
    // With a local coordinate system there is no other projection to choose, so the button is
    // hidden, while the caption stays visible.
    btnProj->setVisible(!SystemCoord->IsLocal());
}

// Goes through the virtual reject, the same way Esc and the window's close button take in a
// QDialog, so all three restore the colours.
void TParamsForm::CancelBtnClick()
{
    reject();
}

void TParamsForm::reject()
{
    // The colour page edits the live table: leaving without accepting reads it again.
    RunShowingErrors([] {
        FillColorsTable();
        LoadColorsParams();
    });
    // Stands outside the guarded block, so an error handled there while the colours are read again
    // does not keep the dialog open.
    QDialog::reject();
}

// ---------------------------------------------------------------------------------------------
// Pages

void TParamsForm::BuildPages()
{
    // Listing the installed font families can be slow, so it is done once, before the pages, and
    // used for the font list of page 10.
    const QStringList fonts = QFontDatabase::families();
    // 0 "Рабочее поле"
    {
        // Each page is built in a block of its own, which limits the kit to that page and lets
        // short names be reused. The numbers given to AddPage must run from 0 to 17 in this order.
        // Pages 5, 6, 9 and 14 do not finish with End; they pass the kit's layout k.L to a
        // separate builder.
        TPageKit k(AddPage(0));
        auto grid = k.Group(QStringLiteral("Сетка"));
        cbShowLines = grid.Check(QStringLiteral("Линейки"));
        // The item's position is the stored number itself, so "2" is item 2 and FillControls can
        // use the value as the index. Reordering the items would change the meaning of saved
        // settings.
        cbKolZnakov = grid.List(QStringLiteral("Кол-во знаков"), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        edStepX = grid.Float(QStringLiteral("Шаг по горизонтали"), true, &lbStepXUnit, QStringLiteral("(М)"));
        edStepY = grid.Float(QStringLiteral("Шаг по вертикали"), true, &lbStepYUnit, QStringLiteral("(М)"));
        lbStepYUnit->setText(lbStepXUnit->text());
        cbGridVisible = grid.Check(QStringLiteral("Отображать"), QStringLiteral("Отображать пространственную сетку с заданным шагом"));
        cbAutoActiveIstok = k.Check(QStringLiteral("Автоматическая активация источника"));
        auto proj = k.Group(QStringLiteral("Проекция"));
        // The field cannot be typed into; the button's handler changes it together with IdProj,
        // which holds the actual choice.
        edProj = proj.ReadOnlyWithButton(QString(), &btnProj, QStringLiteral("Задать отображаемую проекцию для объекта"));
        cbDegreeMesh = proj.Check(QStringLiteral("градусная сетка"));
        edDegreeMeshStep = proj.Int(QStringLiteral("шаг сетки, °"), true);
        cbDegreeMeshLab = proj.Check(QStringLiteral("метки"));
        pnDegreeMeshColor = proj.Swatch(QString(), QStringLiteral("Левая кнопка мышки - выбор цвета линии сетки"), [this] { DegreeMeshColorClick(); });
        edSynhroTime = k.Int(QStringLiteral("Интервал синхронизации изменений, сек"), true);
        edCashPath = k.ReadOnlyWithButton(QStringLiteral("Папка для кэш файлов"), &btnCashPath, QStringLiteral("Указать папку для хранения кэш файлов"));
        edTileCacheMB = k.Int(QStringLiteral("Предел кэша web-подложек, МБ"), true);
        edTileCacheMB->setToolTip(QStringLiteral("Давно не использованные фрагменты web-подложек удаляются из кэша сверх этого объёма"));
        connect(btnProj, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnProjClick(); }); });
        connect(btnCashPath, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnCashPathClick(); }); });
        k.End();
    }
    // 1 "Расчет"
    {
        TPageKit k(AddPage(1));
        cbLetRezhim = k.Check(QStringLiteral("Летний режим"));
        cbMainAndPodpor = k.Check(QStringLiteral("Объединение основной и подпорной шайб"));
        cbIsCalcRUtech = k.Check(QStringLiteral("Учитывать нормативные утечки с коэффициентом"));
        // Has no caption of its own, because it continues the text of the check box above it.
        edUtechKoef = k.Float(QString(), true);
        // The settings keep the item's number: 0 for the active source, 1 with the dependent ones,
        // 2 for the selected ones. Items may be reworded but not reordered.
        rgCalcIsts = k.Radio(QStringLiteral("Расчет"), {QStringLiteral("активного"), QStringLiteral("с зависимыми"), QStringLiteral("выделенных")});
        cbOldElevMethod = k.Check(QStringLiteral("Расчет элеваторов без шайб"), QStringLiteral("Весь подводимый перепад будет срезан соплом элеватора. Не рекомендуется для использования."));
        edMaxNapor = k.Float(QStringLiteral("Макс. напор срезаемый соплом, м"), true);
        // The maximum head matters only for the method without washers. The toggled signal comes
        // only when the state changes, so a box that starts out unchecked sends nothing;
        // FillControls therefore sets the initial state of the field itself.
        connect(cbOldElevMethod, &QCheckBox::toggled, edMaxNapor, &QWidget::setEnabled);
        edMinSoplo = k.Float(QStringLiteral("Мин. диам. сопла, мм"), true);
        edMinShaiba = k.Float(QStringLiteral("Мин. диам. шайбы, мм"), true);
        auto hol = k.Group(QStringLiteral("Температура холодной воды, °С"));
        edTempHolZ = hol.Float(QStringLiteral("отопительный период"), false);
        edTempHolL = hol.Float(QStringLiteral("летний период"), false);
        edTempGVSpar_obr = k.Float(QStringLiteral("Температура на выходе из подогревателя ГВС, °С"), true);
        edDol_Poter = k.Float(QStringLiteral("Доля потерь от местных сопротивлений, %"), true);
        cbParentKontParams = k.Check(QStringLiteral("Параметры родительского контура"));
        edRas_Tochnost = k.Float(QStringLiteral("Точность расчета, т/ч"), true);
        edMaxNaporObr = k.Float(QStringLiteral("Макс. напор в обратной магистрали для потребителя, м"), true);
        cbZedoDiams = k.Check(QStringLiteral("Разрешить трубопроводы с нулевым диаметром в расчет"),
                              QStringLiteral("Для трубопроводов с нулевыми диаметрами в расчет будет принято минимальное гидравлическое сопротивление"));
        cbSaveSchemResults = k.Check(QStringLiteral("Сохранять результаты в технологических схемах"), QStringLiteral("Сохранять результаты расчета элементов технологических схем"));
        rgInRaschet = k.Radio(QStringLiteral("Данные в расчет"), {QStringLiteral("расчетные"), QStringLiteral("фактические")});
        k.End();
    }
    // 2 "Теплoвые пoтери"
    {
        TPageKit k(AddPage(2));
        cbPadTemp = k.Check(QStringLiteral("Расчеты с учетом падения температуры"));
        cbTeploPoteriType = k.List(QString(), {QStringLiteral("Нормативные"), QStringLiteral("Расчетные"), QStringLiteral("Фактические")});
        edRasTeploPoteri_Tochnost = k.Float(QStringLiteral("Точность компенсации, %"), false);
        edUchVvod = k.Int(QStringLiteral("Год ввода трубопровода (по умолчанию)"), false);
        edDolMasRash = k.Float(QStringLiteral("Доля массового расхода теплоносителя, теряемого подающим трубопроводом"), true);
        cbNeedSys = k.Check(QStringLiteral("Расчитывать утечки с внутренних систем отопления"));
        auto re = k.Group(QStringLiteral("Перерасчет тепловых потерь"));
        cbSolveNorm = re.Check(QStringLiteral("Нормативные"));
        cbSolveRas = re.Check(QStringLiteral("Расчетные"));
        cbSetTemp = k.Check(QStringLiteral("Задать температуры, °С"));
        cbTPNullRash = k.Check(QStringLiteral("С учетом расходов"));
        auto net = k.Group(QString());
        // The group's box is kept so that FillNetTemps can disable all five temperatures at once
        // when there is no active network.
        gbNetTemps = net.Box;
        // Starts empty, as its text depends on the active network: FillNetTemps puts there either
        // the network's caption or a request to choose one.
        lbNetType = net.Label(QString());
        edPTemp = net.Float(QStringLiteral("под."), true);
        edOTemp = net.Float(QStringLiteral("обр."), true);
        edTempVoz = net.Float(QStringLiteral("воздух"), true);
        edTempHV = net.Float(QStringLiteral("хол. вода"), true);
        edTempGrunt = net.Float(QStringLiteral("грунт"), true);
        k.End();
    }
    // 3 "Водоотведение"
    {
        TPageKit k(AddPage(3));
        edDrainRas_Tochnost = k.Float(QStringLiteral("Точность расчета, л/с"), true);
        edDrainTemper = k.Int(QStringLiteral("Усредненная температура потока,  °С"), true);
        cbDrainSaveVisotu = k.Check(QStringLiteral("Сохранять высотную схему при конструкторском расчете"));
        edDrain_Dol_Poter = k.Float(QStringLiteral("Доля потерь от местных сопротивлений, %"), true);
        k.End();
    }
    // 4 "Отображение"
    {
        TPageKit k(AddPage(4));
        cbViewAllKonturs = k.Check(QStringLiteral("Не учитывать принадлежность к контуру"), QStringLiteral("Элементы вне текущего контура отображаются другим цветом"));
        cbViewAllPeriods = k.Check(QStringLiteral("Отображать элементы вне периода"));
        rgPotrNameType = k.Radio(QStringLiteral("Наименование потребителей"),
                                 {QStringLiteral("Сокращенное наименование"), QStringLiteral("Полное наименование"),
                                  QStringLiteral("Абонентский номер"), QStringLiteral("Без улицы")});
        rgPotrNameType->setToolTip(QStringLiteral("Параметр вступает в силу только после перезагрузки программы"));
        auto ud = k.Group(QStringLiteral(" Удельные гидравлические потери, мм/м "));
        edUdPot0 = ud.Float(QString(), false);
        edUdPot1 = ud.Float(QString(), false);
        edUdPot2 = ud.Float(QString(), false);
        cbKonturAutoPos = k.Check(QStringLiteral("Позиционирование на выбранном контуре"),
                                  QStringLiteral("После выбора другого контура окно отображения схемы спозиционируется на выбранном контуре"));
        cbSetLoadRegims = k.Check(QStringLiteral("Запоминать режимы отображения"), QStringLiteral("При загрузке программы автоматически включатся режимы отображения с прошлой сессии"));
        cbSetActiveLabels = k.Check(QStringLiteral("Запоминать метки элементов"), QStringLiteral("При загрузке программы автоматически включатся метки с прошлой сессии"));
        cbObjectViewMode = k.Check(QStringLiteral("Режимы отображения по всему объекту"), QStringLiteral("Раскрашивание по режиму отображения всех элементов текущего объекта"));
        cbShowLegends = k.Check(QStringLiteral("Легенды режимов отображения"));
        cbAutoCaptionsPosition = k.Check(QStringLiteral("Автоматическое позиционирование надписей"));
        cbAutoLabelsPosition = k.Check(QStringLiteral("Автоматическое позиционирование меток"));
        cbShowElemStyles = k.Check(QStringLiteral("Отображать стили элементов"));
        edDScale = k.Float(QStringLiteral("Масштабный множитель"), true);
        cbInformer = k.Check(QStringLiteral("Информер"), QStringLiteral("Отображает информацию о текущем объекте/контуре/сети"));
        k.End();
    }
    // 5 "Цвета"
    {
        TPageKit k(AddPage(5));
        BuildColorsPage(k.L);
    }
    // 6 "Дерево контуров"
    {
        TPageKit k(AddPage(6));
        BuildKontFontsPage(k.L);
    }
    // 7 "Начальные значения"
    {
        TPageKit k(AddPage(7));
        rgPezoType = k.Radio(QStringLiteral("Построение пьезометра"),
                             {QStringLiteral("По подающей и обратной"), QStringLiteral("По подающей или обратной"),
                              QStringLiteral("По подающей"), QStringLiteral("По обратной")});
        cbFillUchDlina = k.Check(QStringLiteral("Заполнение длины участков"));
        auto cd = k.Group(QStringLiteral("Разделители адресных составляющих"));
        cd.Label(QStringLiteral("Улица"));
        edCdHouse = cd.Text(QStringLiteral("Дом"));
        edCdBlock = cd.Text(QStringLiteral("Корпус"));
        edCdStructure = cd.Text(QStringLiteral("Строение"));
        edCdVvod = cd.Text(QStringLiteral("№ ввода"));
        k.End();
    }
    // 8 "Тепловые потери"
    {
        TPageKit k(AddPage(8));
        edKanalShirina = k.Float(QStringLiteral("Ширина канала, м"), true);
        edKanalVisota = k.Float(QStringLiteral("Высота канала, м"), true);
        edKanalGlubina = k.Float(QStringLiteral("Глубина заложения оси канала в грунт, м"), true);
        edCentr = k.Float(QStringLiteral("Расстояние между центрами труб, м"), true);
        edKoefArm = k.Float(QStringLiteral("Коэф. потерь в арм., [доля]"), true);
        edPokr = k.Float(QStringLiteral("Степень покрытия по длине, [доля]"), true);
        edTolIz = k.Float(QStringLiteral("Толщина изоля-\nционного слоя, мм"), true);
        edKoefNorm = k.Float(QStringLiteral("Коэффициент норм. теплопотерь"), true);
        // The list is left empty here because its items come from the server; FillIsolations adds
        // them with their ids.
        cbDefIsol = k.List(QStringLiteral("Изоляция"), {});
        edTempVozdPomezh = k.Float(QStringLiteral("Температура воздуха в помещении, °С"), true);
        edTempVozdPodval = k.Float(QStringLiteral("Температура воздуха в подвале/тоннеле, °С"), true);
        edTempZap = k.Float(QStringLiteral("Температура теплоносителя при заполнении сетей, °С"), true);
        edTempIsp = k.Float(QStringLiteral("Температура теплоносителя при испытании сетей, °С"), true);
        k.End();
    }
    // 9 "Окна"
    {
        TPageKit k(AddPage(9));
        auto pos = k.Group(QStringLiteral("Сохранение позиции при закрытии"));
        cbObjActionsSavePos = pos.Check(QStringLiteral("Окно элементов схемы"));
        cbSearchSavePos = pos.Check(QStringLiteral("Окно поиска"));
        btnResetWindPos = pos.Tool(QStringLiteral("Обнулить координаты окон"));
        // This acts on the settings in memory at once and does not wait for the saving buttons.
        // The two check boxes above are not affected: they say whether positions are remembered,
        // while this clears the remembered ones.
        connect(btnResetWindPos, &QToolButton::clicked, this, [] {
            ParamSet.WindMonitors.SearchPos = QPoint(0, 0);
            ParamSet.WindMonitors.ObjActionsPos = QPoint(0, 0);
        });
        auto props = k.Group(QStringLiteral("Свойства элементов"));
        cbCoordsMetric = props.List(QStringLiteral("Координаты в"), {QStringLiteral("пиксели"), QStringLiteral("метры"), QStringLiteral("градусы")});
        BuildWindowsGrid(k.L);
    }
    // 10 "Печать"
    {
        TPageKit k(AddPage(10));
        cbPrintBW = k.Check(QStringLiteral("Черно-белая печать"), QStringLiteral("Печать в градациях серого "));
        // The three choices stand for two flags in the print settings: the current contour is one
        // flag, the selection is the other, and the whole scheme means that neither is set.
        // FillControls does the translation.
        rgPrintArea = k.Radio(QStringLiteral("Область печати"), {QStringLiteral("Текущий контур"), QStringLiteral("Выделенные элементы"), QStringLiteral("Вся схема")});
        rgPrintArea->setToolTip(QStringLiteral("Выберите, что выводить на печать"));
        auto cap = k.Group(QStringLiteral("Наименование контура"));
        cbIsKontCap = cap.Check(QStringLiteral("Отображать"), QStringLiteral("Выводиь на печать наименование контура"));
        cbKontFontName = cap.List(QStringLiteral("Шрифт"), fonts);
        QStringList sizes;
        // Sizes run from 1 to 50 without gaps, so a size always sits at its own value minus one:
        // 12 is item 11. The preview and FillControls both count on this.
        for (int i = 1; i <= 50; ++i)
            sizes << QString::number(i);
        cbKontFontSize = cap.List(QStringLiteral("Размер"), sizes);
        cbKontFontColor = cap.ColorList(QStringLiteral("Цвет"));
        lbKontFontPreview = cap.Preview();
        // One closure serves all three lists and reads each of them afresh, so any change redraws
        // the sample with the full current choice. The colour comes from the item's data, since
        // its text is only a name.
        auto preview = [this] {
            QFont f(cbKontFontName->currentText());
            f.setPointSize(cbKontFontSize->currentIndex() + 1);
            SetPreview(lbKontFontPreview, f, cbKontFontColor->currentData().toInt());
        };
        connect(cbKontFontName, &QComboBox::currentIndexChanged, this, preview);
        connect(cbKontFontSize, &QComboBox::currentIndexChanged, this, preview);
        connect(cbKontFontColor, &QComboBox::currentIndexChanged, this, preview);
        cbPrintFile = k.Check(QStringLiteral("Печать в файл"), QStringLiteral("Печать будет производиться в графический файл"));
        cbOnPages = k.Check(QStringLiteral("Разбивать на страницы"), QStringLiteral("Будет производиться разбивка на страницы"));
        // Splitting into pages is offered only when printing to a file. As with the elevator
        // method, the signal reports changes only, so FillControls sets the first state.
        connect(cbPrintFile, &QCheckBox::toggled, cbOnPages, &QWidget::setEnabled);
        // The settings number these formats from 1, unlike the list, which starts at 0;
        // FillControls shifts the value.
        cbFileFormat = k.List(QString(), {QStringLiteral("EMF"), QStringLiteral("BMP"), QStringLiteral("JPG")});
        cbPodl = k.Check(QStringLiteral("Собственная подложка"));
        k.End();
    }
    // 11 "Редактор"
    {
        TPageKit k(AddPage(11));
        cbPrivyazka = k.Check(QStringLiteral("Режим привязки при редактировании"));
        auto kinds = k.Group(QStringLiteral("Типы привязки"));
        edPrivDelta = kinds.Float(QStringLiteral("Порог"), true);
        cbByVertex = kinds.Check(QStringLiteral("по вершинам"));
        cbBySegCenter = kinds.Check(QStringLiteral("по центру сегментов"));
        cbByCenter = kinds.Check(QStringLiteral("по центру"));
        cbByCross = kinds.Check(QStringLiteral("по пересечению"));
        cbByNormal = kinds.Check(QStringLiteral("нормаль"));
        cbByNear = kinds.Check(QStringLiteral("ближайшая"));
        cbByContinue = kinds.Check(QStringLiteral("продолжение"));
        cbAutoUsels = k.Check(QStringLiteral("Автоматическое перемещение узлов"), QStringLiteral("Автоматическое перемещение узлов трубопроводов привязанных к элементу"));
        cbShowUselsLabels = k.Check(QStringLiteral("Отображать метки"), QStringLiteral("Отображать длину привязанных трубопроводов при перемещениии элемента"));
        cbSafeDelete = k.Check(QStringLiteral("Безопасное удаление"), QStringLiteral("Проверка на наличие трубопроводов к элементу в других коммуникационных сетях"));
        k.End();
    }
    // 12 "Энергоэффективность"
    {
        TPageKit k(AddPage(12));
        auto g = k.Group(QStringLiteral("Параметры по умолчанию"));
        edKPDIst = g.Float(QStringLiteral("КПД источника"), true);
        edKPDNas = g.Float(QStringLiteral("КПД насосной группы"), true);
        edOtopSez = g.Float(QStringLiteral("Количество часов работы системы"), true);
        edPriceTop = g.Float(QStringLiteral("Стоимость ГКал теплоты, руб."), true);
        edPriceEnergy = g.Float(QStringLiteral("Стоимость кВт*ч электроэнергии, руб."), true);
        k.End();
    }
    // 13 "Элементы"
    {
        TPageKit k(AddPage(13));
        cbCheckNames = k.Check(QStringLiteral("Проверка уникальности наименований"));
        cbDoChilds = k.Check(QStringLiteral("Запрос на создание наследников"));
        cbDelChilds = k.Check(QStringLiteral("Запрос на удаление наследников"), QStringLiteral("Выводить запрос на удаление наследников при удалении элемента"));
        cbChangeLayer = k.Check(QStringLiteral("Запрет на перенос элементов в другой слой"));
        edZadDelta = k.Float(QStringLiteral("Смещение запорной арматуры"), true);
        rgProblemElementsBy = k.Radio(QStringLiteral("Проблемные элементы по"), {QStringLiteral("контуру"), QStringLiteral("источнику")});
        edUselMaxSize = k.Int(QStringLiteral("Максимальный размер узла"), true);
        cbIgnoreBuildNoAddress = k.Check(QStringLiteral("Не загружать строения без адреса"));
        k.End();
    }
    // 14 "Отображение" of "Элементы"
    {
        TPageKit k(AddPage(14));
        BuildElemsPage(k.L);
    }
    // 15 "Таблицы и паспорта"
    {
        TPageKit k(AddPage(15));
        auto z = k.Group(QStringLiteral("Количество знаков после запятой"));
        seZDiamSoplo = z.Spin(QStringLiteral("Диаметр сопла элеватора (мм)"), 1, 2);
        seZDiamShaiba = z.Spin(QStringLiteral("Диаметр шайбы (мм)"), 1, 2);
        seZObem = z.Spin(QStringLiteral("Объем (м³)"), 1, 6);
        seZTeplPoteri = z.Spin(QStringLiteral("Тепловые потери"), 1, 6);
        rgEdIzm = k.Radio(QStringLiteral("Единицы измерения"), {QStringLiteral("МКал/ч"), QStringLiteral("ГКал/ч")});
        rgNaporType = k.Radio(QStringLiteral("Напор, м"), {QStringLiteral("абсолютный"), QStringLiteral("избыточный")});
        rgIspDiam = k.Radio(QStringLiteral("Использовать диаметр трубопровода"), {QStringLiteral("внутренний"), QStringLiteral("условный"), QStringLiteral("наружный")});
        rgDiamDopParam = k.Radio(QStringLiteral("Доп. параметр"), {QStringLiteral("тол. стенки"), QStringLiteral("диаметр")});
        // Offers one more choice than the main diameter above, the one over the insulation, so the
        // accepted numbers run to 3 here and not to 2.
        cbDopDiam = k.List(QString(), {QStringLiteral("внутренний"), QStringLiteral("условный"), QStringLiteral("наружный"), QStringLiteral("по изоляции")});
        cbRecDiams = k.Check(QStringLiteral("Рекомендуемые диаметры трубопроводов"), QStringLiteral("Отображать таблицы рекомендуемых диаметров на форме результатов расчета участка"));
        auto pas = k.Group(QStringLiteral("Паспорт трубопровода"));
        cbUchShowNorm = pas.Check(QStringLiteral("Отображать нормативные т/потери"));
        cbUchShowRas = pas.Check(QStringLiteral("Отображать расчетные т/потери"));
        cbMatsNetsFiltr = k.Check(QStringLiteral("Фильтр материалов трубопроводов"), QStringLiteral("Отображать материалы трубопроводов в списках согласно указанных типов сетей"));
        cbAbsRashod = k.Check(QStringLiteral("Расход по модулю"), QStringLiteral("Отображать положительное значение расхода в результатах по трубопроводам"));
        cbAutoCalcNagr = k.Check(QStringLiteral("Производить пересчет нагрузки от договорной"));
        cbExpIsId = k.Check(QStringLiteral("Экспортировать идентификаторы"), QStringLiteral("Экспортировать идентификаторы элементов в Excel таблицы"));
        k.End();
    }
    // 16 "Обновление"
    {
        TPageKit k(AddPage(16));
        auto g = k.Group(QStringLiteral("Обновление с FTP сервера"));
        cbDoUpdate = g.Check(QStringLiteral("Проверять наличие обновлений на сервере"));
        edFtpHost = g.Text(QStringLiteral("Хост"));
        edFtpUser = g.Text(QStringLiteral("Пользователь"));
        edFtpPassword = g.Text(QStringLiteral("Пароль"));
        // Affects only what is drawn on the screen; the field's text is still the password in
        // plain form.
        edFtpPassword->setEchoMode(QLineEdit::Password);
        edFtpPort = g.Text(QStringLiteral("Порт"));
        edFtpPath = g.Text(QStringLiteral("Путь к файлу"));
        edFtpFileName = g.Text(QStringLiteral("Файл"));
        k.End();
    }
    // 17 "Диспетчеризация"
    {
        TPageKit k(AddPage(17));
        cbDispAgr = k.List(QStringLiteral("Агрегатное состояние данных"),
                           {QStringLiteral("ср. часовое"), QStringLiteral("ср. суточное"), QStringLiteral("ср. месячное"), QStringLiteral("ср. годовое")});
        auto g = k.Group(QStringLiteral("Система оповещения"));
        // The variable names and the captions look at the exchange from opposite sides: the
        // incoming path carries "Исходящие", the folder where notification files are created, and
        // the outgoing path carries "Результаты", the folder the results are read from. Check the
        // tooltips before linking either one to something new.
        edIncomingPath = g.Text(QStringLiteral("Исходящие"));
        edIncomingPath->setToolTip(QStringLiteral("Папка для формирования файлов оповещения"));
        edOutgoingPath = g.Text(QStringLiteral("Результаты"));
        edOutgoingPath->setToolTip(QStringLiteral("Папка с результатами оповещения"));
        edDispUser = g.Text(QStringLiteral("Пользователь"));
        edDispPassword = g.Text(QStringLiteral("Пароль"));
        edDispPassword->setEchoMode(QLineEdit::Password);
        cbNeedCall = g.Check(QStringLiteral("Система оповещения \"Тиверга\""), QStringLiteral("В организации присутствует система оповещения - \"Тиверга\""));
        k.End();
    }
}

// ---------------------------------------------------------------------------------------------
// Filling

void TParamsForm::FillControls()
{
    // Copies the current settings into the controls, page by page, without changing the settings.
    // Pages 6 and 14 have no section here, and the projection field waits for FormShow. Some
    // values live outside ParamSet: the cache folder and limit, the informer flag and the update
    // fields. The temperatures and the insulation list are read through the data module, so it
    // must be ready before the dialog is created.
    const TParamSet &p = ParamSet;
    // 0
    cbShowLines->setChecked(p.Grid.ShowLines);
    // A stored value beyond the last item leaves the list without a choice: 3 selects "3", 5 gives
    // -1 and an empty box. The other lists filled by number below use the same test with their own
    // upper limit.
    cbKolZnakov->setCurrentIndex(p.Grid.KolZnakov <= 3 ? p.Grid.KolZnakov : -1);
    edStepX->setText(FloatText(p.Grid.StepX));
    edStepY->setText(FloatText(p.Grid.StepY));
    cbGridVisible->setChecked(p.Grid.Visible);
    cbAutoActiveIstok->setChecked(p.AutoActiveIstok);
    cbDegreeMesh->setChecked(p.Grid.IsDegreeMesh);
    edDegreeMeshStep->setText(QString::number(p.Grid.DegreeMeshStep));
    cbDegreeMeshLab->setChecked(p.Grid.IsDegreeMeshLab);
    SetSwatch(pnDegreeMeshColor, p.Grid.DegreeMeshColor);
    edSynhroTime->setText(QString::number(p.SynhroTime));
    edCashPath->setText(RastrCashPath);
    // The limit comes from a function that may not be set; the field then shows 1024.
    edTileCacheMB->setText(QString::number(TileCacheLimitMB ? TileCacheLimitMB() : 1024));
    // 1
    const TRaschetParams &r = p.Raschet;
    cbLetRezhim->setChecked(r.LetRezhim);
    cbMainAndPodpor->setChecked(r.MainAndPodpor);
    cbIsCalcRUtech->setChecked(r.IsCalcRUtech);
    edUtechKoef->setText(FloatText(r.UtechKoef));
    rgCalcIsts->SetItemIndex(r.CalcIsts);
    cbOldElevMethod->setChecked(r.OldElevMethod);
    // Needed in addition to the signal connected in BuildPages: if the stored flag is false, the
    // box does not change, nothing is emitted and the field would stay enabled.
    edMaxNapor->setEnabled(r.OldElevMethod);
    edMaxNapor->setText(FloatText(r.MaxNapor));
    edMinSoplo->setText(FloatText(r.MinSoplo));
    edMinShaiba->setText(FloatText(r.MinShaiba));
    edTempHolZ->setText(FloatText(r.TempHolZ));
    edTempHolL->setText(FloatText(r.TempHolL));
    edTempGVSpar_obr->setText(FloatText(r.TempGVSpar_obr));
    edDol_Poter->setText(FloatText(r.Dol_Poter));
    cbParentKontParams->setChecked(r.ParentKontParams);
    edRas_Tochnost->setText(FloatText(r.Ras_Tochnost));
    edMaxNaporObr->setText(FloatText(r.MaxNaporObr));
    cbZedoDiams->setChecked(r.ZedoDiams);
    cbSaveSchemResults->setChecked(r.SaveSchemResults);
    // The setting is a flag, shown as item 1 for actual data and item 0 for calculated data.
    rgInRaschet->SetItemIndex(p.Disp.InRaschet ? 1 : 0);
    // 2
    cbPadTemp->setChecked(p.RasPoteri.PadTemp);
    cbTeploPoteriType->setCurrentIndex(p.TeploPoteri.TeploPoteriType <= 2 ? p.TeploPoteri.TeploPoteriType : -1);
    edRasTeploPoteri_Tochnost->setText(FloatText(p.RasPoteri.RasTeploPoteri_Tochnost));
    edUchVvod->setText(QString::number(p.RasPoteri.UchVvod));
    edDolMasRash->setText(FloatText(p.TeploPoteri.DolMasRash));
    cbNeedSys->setChecked(p.TeploPoteri.NeedSys);
    cbSolveNorm->setChecked(p.RasPoteri.SolveNorm);
    cbSolveRas->setChecked(p.RasPoteri.SolveRas);
    cbSetTemp->setChecked(p.RasPoteri.SetTemp);
    cbTPNullRash->setChecked(p.RasPoteri.TPNullRash);
    FillNetTemps();
    // 3
    edDrainRas_Tochnost->setText(FloatText(r.DrainRas_Tochnost));
    edDrainTemper->setText(QString::number(r.DrainTemper));
    cbDrainSaveVisotu->setChecked(r.DrainSaveVisotu);
    edDrain_Dol_Poter->setText(FloatText(r.Drain_Dol_Poter));
    // 4
    cbViewAllKonturs->setChecked(p.ViewAllKonturs);
    cbViewAllPeriods->setChecked(p.ViewAllPeriods);
    rgPotrNameType->SetItemIndex(p.ViewObj.PotrNameType);
    edUdPot0->setText(FloatText(p.UdPot0));
    edUdPot1->setText(FloatText(p.UdPot1));
    edUdPot2->setText(FloatText(p.UdPot2));
    cbKonturAutoPos->setChecked(p.KonturAutoPos);
    cbSetLoadRegims->setChecked(p.SetLoadRegims);
    cbSetActiveLabels->setChecked(p.SetActiveLabels);
    cbObjectViewMode->setChecked(p.ObjectViewMode);
    cbShowLegends->setChecked(p.ShowLegends);
    cbAutoCaptionsPosition->setChecked(p.AutoCaptionsPosition);
    cbAutoLabelsPosition->setChecked(p.AutoLabelsPosition);
    cbShowElemStyles->setChecked(p.ShowElemStyles);
    edDScale->setText(FloatText(p.DefParams.dScale));
    cbInformer->setChecked(ParamExtras.Informer);
    // 5
    FillColorsButtons();
    // 7
    rgPezoType->SetItemIndex(p.Pezometr.PezoType);
    cbFillUchDlina->setChecked(p.FillUchDlina);
    edCdHouse->setText(p.CaptionDeviders.House);
    edCdBlock->setText(p.CaptionDeviders.Block);
    edCdStructure->setText(p.CaptionDeviders.Structure);
    edCdVvod->setText(p.CaptionDeviders.Vvod);
    // 8
    const TTeploPoteriParams &t = p.TeploPoteri;
    edKanalShirina->setText(FloatText(t.KanalShirina));
    edKanalVisota->setText(FloatText(t.KanalVisota));
    edKanalGlubina->setText(FloatText(t.KanalGlubina));
    edCentr->setText(FloatText(t.Centr));
    edKoefArm->setText(FloatText(t.KoefArm));
    edPokr->setText(FloatText(t.Pokr));
    edTolIz->setText(FloatText(t.TolIz));
    edKoefNorm->setText(FloatText(t.KoefNorm));
    edTempVozdPomezh->setText(FloatText(t.TempVozdPomezh));
    edTempVozdPodval->setText(FloatText(t.TempVozdPodval));
    edTempZap->setText(FloatText(t.TempZap));
    edTempIsp->setText(FloatText(t.TempIsp));
    FillIsolations();
    // 9
    cbObjActionsSavePos->setChecked(p.WindMonitors.ObjActionsSavePos);
    cbSearchSavePos->setChecked(p.WindMonitors.SearchSavePos);
    cbCoordsMetric->setCurrentIndex(p.PropertiesEditor.CoordsMetric <= 2 ? p.PropertiesEditor.CoordsMetric : -1);
    FillWndGrid();
    // 10
    const TPrintOpt &po = p.PrintOpt;
    cbPrintBW->setChecked(po.BW);
    // The current contour is tested first, so it wins if both flags are set. With neither set the
    // whole scheme is shown.
    rgPrintArea->SetItemIndex(po.PrintCurrentKontur ? 0 : po.PrintSel ? 1 : 2);
    cbIsKontCap->setChecked(po.IsKontCap);
    // The font object may be missing; the name, size and colour lists then keep the state they got
    // when the page was built.
    if (po.KontFont) {
        cbKontFontName->setCurrentIndex(cbKontFontName->findText(po.KontFont->Name));
        // A saved font that is not installed on this computer is added to the list and selected.
        // Otherwise the list would show no choice and the saved name would be lost from view.
        if (cbKontFontName->currentIndex() < 0 && !po.KontFont->Name.isEmpty()) {
            cbKontFontName->addItem(po.KontFont->Name);
            cbKontFontName->setCurrentIndex(cbKontFontName->count() - 1);
        }
        // Size 12 becomes item 11, and a size outside 1 to 50, such as 72, leaves the list without
        // a choice.
        cbKontFontSize->setCurrentIndex(po.KontFont->Size >= 1 && po.KontFont->Size <= 50 ? po.KontFont->Size - 1 : -1);
        SelectColorItem(cbKontFontColor, po.KontFont->Color);
    }
    cbPrintFile->setChecked(po.PrintFile);
    // Sets the first state of the dependent box for the case where the flag is false and no
    // toggled signal is sent.
    cbOnPages->setEnabled(po.PrintFile);
    cbOnPages->setChecked(po.OnPages);
    // Turns the number counted from 1 into a list index and forces it into range: 0 or less gives
    // item 0, EMF; 2 gives item 1, BMP; 3 gives item 2, JPG; and 7 is first cut to 3 and also
    // gives JPG.
    cbFileFormat->setCurrentIndex(po.FileFormat < 1 ? 0 : std::min(po.FileFormat, 3) - 1);
    cbPodl->setChecked(po.Podl);
    // 11
    const TPrivyazkaParams &pr = p.Privyazka;
    cbPrivyazka->setChecked(pr.IsActive);
    edPrivDelta->setText(FloatText(pr.Delta));
    cbByVertex->setChecked(pr.byVertex);
    cbBySegCenter->setChecked(pr.bySegCenter);
    cbByCenter->setChecked(pr.byCenter);
    cbByCross->setChecked(pr.byCross);
    cbByNormal->setChecked(pr.byNormal);
    cbByNear->setChecked(pr.byNear);
    cbByContinue->setChecked(pr.byContinue);
    cbAutoUsels->setChecked(p.AutoUsels);
    cbShowUselsLabels->setChecked(p.ShowUselsLabels);
    cbSafeDelete->setChecked(p.SafeDelete);
    // 12
    edKPDIst->setText(FloatText(p.Energy.KPDIst));
    edKPDNas->setText(FloatText(p.Energy.KPDNas));
    edOtopSez->setText(FloatText(p.Energy.OtopSez));
    edPriceTop->setText(FloatText(p.Energy.PriceTop));
    edPriceEnergy->setText(FloatText(p.Energy.PriceEnergy));
    // 13
    cbCheckNames->setChecked(p.CheckNames);
    cbDoChilds->setChecked(p.DoChilds);
    cbDelChilds->setChecked(p.DelChilds);
    cbChangeLayer->setChecked(p.ChangeLayer);
    edZadDelta->setText(FloatText(p.ZadDelta));
    rgProblemElementsBy->SetItemIndex(p.ProblemElementsBy);
    // The cast makes the text a whole number whatever numeric type the setting has, to suit an
    // integer field.
    edUselMaxSize->setText(QString::number(qint64(p.ViewObj.UselMaxSize)));
    cbIgnoreBuildNoAddress->setChecked(p.IgnoreBuildNoAddress);
    // 15
    const TTables &tb = p.Tables;
    seZDiamSoplo->setValue(tb.ZDiamSoplo);
    seZDiamShaiba->setValue(tb.ZDiamShaiba);
    seZObem->setValue(tb.ZObem);
    seZTeplPoteri->setValue(tb.ZTeplPoteri);
    rgEdIzm->SetItemIndex(tb.EdIzm);
    rgNaporType->SetItemIndex(tb.NaporType);
    rgIspDiam->SetItemIndex(tb.IspDiam);
    rgDiamDopParam->SetItemIndex(tb.DiamDopParam);
    // Both ends are tested here, so a negative value as well as one above 3 leaves the list
    // without a choice.
    cbDopDiam->setCurrentIndex(tb.DopDiam >= 0 && tb.DopDiam <= 3 ? tb.DopDiam : -1);
    cbRecDiams->setChecked(tb.RecDiams);
    cbUchShowNorm->setChecked(p.ViewObj.UchShowNorm);
    cbUchShowRas->setChecked(p.ViewObj.UchShowRas);
    cbMatsNetsFiltr->setChecked(tb.MatsNetsFiltr);
    cbAbsRashod->setChecked(tb.AbsRashod);
    cbAutoCalcNagr->setChecked(tb.AutoCalcNagr);
    cbExpIsId->setChecked(p.ExpOpt.IsId);
    // 16
    FillUpdateFields();
    // 17
    cbDispAgr->setCurrentIndex(p.Disp.Agr <= 3 ? p.Disp.Agr : -1);
    edIncomingPath->setText(p.Disp.IncomingPath);
    edOutgoingPath->setText(p.Disp.OutgoingPath);
    edDispUser->setText(p.Disp.User);
    edDispPassword->setText(p.Disp.Password);
    cbNeedCall->setChecked(p.Disp.NeedCall);
}

// Shows the default temperatures of the active network type. The network's id is kept in
// NetTempsNetwork, which ties the values in the fields to that network, even if another one
// becomes active later.
void TParamsForm::FillNetTemps()
{
    NetTempsNetwork = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0;
    // Any id below 1 means that no network is chosen and is stored as 0. The group is disabled and
    // the function returns before asking the server, so the five fields stay unfilled.
    if (NetTempsNetwork < 1) {
        NetTempsNetwork = 0;
        lbNetType->setText(QStringLiteral("Необходимо выбрать активный тип сети!"));
        gbNetTemps->setEnabled(false);
        return;
    }
    TClientDataSet &ds = DM->cdsDop;
    // The dataset belongs to the data module and is shared, so it may still hold another query's
    // rows. It is closed first, then the request is made, and only then is it opened again.
    ds.Close();
    DM->AppServer(QStringLiteral("NetworkTypeParams"), {NetTempsNetwork, 0});
    ds.Open();
    // Closes the shared dataset on leaving the function, also when a field lookup below throws, so
    // the next user does not find it open.
    TCloseOnExit guard{ds};
    lbNetType->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
    const std::pair<QLineEdit *, const char *> fields[] = {
        {edPTemp, "PTemp"}, {edOTemp, "OTemp"}, {edTempVoz, "TempVoz"}, {edTempHV, "TempHV"}, {edTempGrunt, "TempGrunt"}};
    for (const auto &[edit, name] : fields) {
        const TField &f = ds.FieldByName(QLatin1String(name));
        // An empty database value goes through an empty text to "0", so each field always shows a
        // number.
        const QString text = f.IsNull() ? QString() : FloatText(f.AsFloat());
        edit->setText(text.isEmpty() ? QStringLiteral("0") : text);
    }
}

// Loads the insulation types from the server, with the caption as the visible text and the id as
// the item's data. The setting stores the id, so the order of the rows does not matter.
void TParamsForm::FillIsolations()
{
    // Clearing first keeps a repeated call from adding every type twice.
    cbDefIsol->clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("Isolations"), {0, 0});
    ds.Open();
    TCloseOnExit guard{ds};
    // The fields are looked up once, before the loop; the same references give the values of
    // whichever row is current.
    const TField &id = ds.FieldByName(QStringLiteral("Id"));
    const TField &cap = ds.FieldByName(QStringLiteral("Cap"));
    for (ds.First(); !ds.Eof(); ds.Next())
        cbDefIsol->addItem(cap.AsString(), id.AsInteger());
    // Searches by id, not by position. If the stored type is no longer in the reference book,
    // findData gives -1 and the list shows no choice instead of a wrong one.
    cbDefIsol->setCurrentIndex(cbDefIsol->findData(ParamSet.TeploPoteri.DefIsol));
}

// These values are kept in the client's ini file, under the section FTPUpdate, and not in
// ParamSet. A key that is absent falls back to the default given in the call, so the page can be
// filled even if the section does not exist yet.
void TParamsForm::FillUpdateFields()
{
    std::unique_ptr<TIniFile> ini = OpenClientIni();
    const QString s = QStringLiteral("FTPUpdate");
    cbDoUpdate->setChecked(ini->ReadBool(s, QStringLiteral("DoUpdate"), false));
    edFtpHost->setText(ini->ReadString(s, QStringLiteral("host"), QStringLiteral("0.0.0.0")));
    edFtpUser->setText(ini->ReadString(s, QStringLiteral("user"), QStringLiteral("kjoo5")));
    edFtpPassword->setText(ini->ReadString(s, QStringLiteral("password"), QStringLiteral("1")));
    // Read as a number and turned back into text; 21 is the standard FTP control port.
    edFtpPort->setText(QString::number(ini->ReadInteger(s, QStringLiteral("port"), 21)));
    edFtpPath->setText(ini->ReadString(s, QStringLiteral("path"), QString()));
    // Without a stored name the full path of the running program is shown, folder included, not
    // just the file name.
    edFtpFileName->setText(ini->ReadString(s, QStringLiteral("fileName"), QCoreApplication::applicationFilePath()));
}

// ---------------------------------------------------------------------------------------------
// Page 0's choosers

void TParamsForm::btnProjClick()
{
    // The chooser works on a copy, so a cancelled choice leaves IdProj as it was.
    int id = IdProj;
    QString cap;
    // A chooser that is not set counts as a cancel.
    if (!ChooseProjection || !ChooseProjection(id, cap))
        return;
    // The id and the caption are replaced together, so the field always describes the id kept
    // here. The view's own coordinate system is not touched at this point.
    IdProj = id;
    edProj->setText(cap);
}

// The new folder takes effect as soon as it is chosen: the global path, the field and the stored
// setting are all updated here, without waiting for the saving buttons.
void TParamsForm::btnCashPathClick()
{
    if (!ChooseFolder)
        return;
    QString dir = ChooseFolder(QStringLiteral("Выберите каталог"));
    if (dir.isEmpty())
        return;
    // Strips the separators at the end, of either kind, so that exactly one can be added below:
    // "D:/cache//" is cut to "D:/cache" and used as "D:/cache/". The length test keeps at least
    // one character.
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
        dir.chop(1);
    // The path in use ends with a slash, while the one handed to SaveRastrCashPath has none. Keep
    // the two forms apart when changing either line.
    RastrCashPath = dir + u'/';
    edCashPath->setText(RastrCashPath);
    SaveRastrCashPath(dir);
}

// The swatch itself holds the colour being edited: it is read from there as the starting value and
// written back only if the chooser confirms. The grid settings are not changed here.
void TParamsForm::DegreeMeshColorClick()
{
    int c = SwatchColor(pnDegreeMeshColor);
    if (ChooseColor && ChooseColor(c))
        SetSwatch(pnDegreeMeshColor, c);
}

// ---------------------------------------------------------------------------------------------

void acParamsExecute(QWidget *Owner)
{
    // Remembered before the dialog opens, because accepting it may overwrite the setting and the
    // old value could not be compared afterwards.
    const qint32 ispDiam = ParamSet.Tables.IspDiam;
    int result = QDialog::Rejected;
    {
        // The inner block destroys the dialog before anything else happens, so neither the message
        // nor the redrawing of the schemes runs while it still exists.
        TParamsForm f(Owner);
        result = f.exec();
    }
    // Everything below is meant for an accepted dialog; a cancelled one ends here without a
    // message or a redraw.
    if (result != QDialog::Accepted)
        return;
    // A new diameter type takes full effect only after a restart, so the user is told, but only if
    // the value really differs from the remembered one.
    if (ParamSet.Tables.IspDiam != ispDiam)
        ShowMessage(QStringLiteral("Изменен тип диаметров трубопроводов. Для вступления изменений в силу необходимо перезагрузить \"Вельмор\"!"));
    // Comes last, so the scheme windows are refreshed with the new settings after the user has
    // closed the message.
    CallHook(MainServices.UpdateSchemWindows);
}
