/*
 * Builds and runs the passport window of a pipe section, which has a supply and a return line, on
 * top of the shared element card. Plain columns are tied to controls by Bind in the constructor,
 * while the rest goes through LoadOwn, CheckOwn, WriteOwn and SaveOwn. LoadOwn reads the edge,
 * edge-info and heat-loss rows and keeps a loaded copy of what it shows, WriteOwn stores the
 * differences from that copy, and SaveOwn makes the saved state the new copy. In the paired arrays
 * index 0 is the supply line and index 1 the return line. cdsDop and cdsSpisok are shared scratch
 * datasets, closed and refilled for each list or calculation.
 */
#include "cards/pipe/PipeDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "print/report/VLReportShablon.h"
#include "cards/common/EdgeCardNodes.h"
#include "cards/common/MaterDiamLists.h"
#include "cards/pipe/SKMSCalc.h"
#include "cards/pipe/UchDam.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/core/TextError.h"
#include "refbooks/RefBooks.h"
#include "shell/AddressLinks.h"
#include "shell/TempRezhim.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// The position in this table is at once the combo box index, the page index of ProkladkaPC and the
// number stored in the Prokladka column. Reordering the entries would give stored sections another
// laying type.
const char *const kLayings[] = {"Нет", "Канальный", "Воздушный", "Бесканальный", "В подвале/тоннеле", "В помещении"};

// The object name is converted from Latin-1, so it has to be plain ASCII. FloatField is applied
// here so that the number edits made through this helper take their input in the same way.
QLineEdit *NumberEdit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    TVLPassportForm::FloatField(e);
    return e;
}

// A read-only result field. The dashes stand until ShowLosses puts numbers in, which LoadOwn
// already does with the stored losses.
QLineEdit *ShowEdit(QWidget *Parent)
{
    auto *e = new QLineEdit(QStringLiteral("---"), Parent);
    e->setReadOnly(true);
    return e;
}

// Each item carries its own position as data, so index and currentData agree: the third item has
// index 2 and data 2. The order of the captions passed in is therefore part of the stored meaning.
QComboBox *IndexCombo(QWidget *Parent, const QStringList &Items)
{
    auto *c = new QComboBox(Parent);
    for (int i = 0; i < Items.size(); ++i)
        c->addItem(Items[i], i);
    return c;
}

// A number of the edit in the application's locale; 0 when empty, none when no number.
std::optional<double> EditNumber(const QLineEdit *Edit)
{
    // Blanks around the number are ignored. Under a locale with a decimal comma "1,5" gives 1.5,
    // an empty edit gives 0, and "abc" gives none. Infinity and NaN are turned away as well, so a
    // caller that gets a value can calculate with it.
    const QString t = Edit->text().trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// QString::asprintf writes a decimal point whatever the application's locale is, so Fixed(12.5, 2)
// gives "12.50". The results are for display and print; EditNumber, which reads by the locale, is
// not meant to parse them back.
QString Fixed(double V, int Digits)
{
    return QString::asprintf("%.*f", Digits, V);
}

} // namespace

// Lays out the pages around the widgets the base class has already made, connects the handlers and
// finally binds the plain fields. No data is read here: the lists of owners, materials, diameters
// and insulations stay empty until LoadOwn fills them.
TPipeDatForm::TPipeDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("PipeDatForm"));
    setWindowTitle(QStringLiteral("Паспорт: Трубопровод"));
    Options.CheckName = false;
    Options.GoOnAfterRefusal = true;
    Options.EdgeRows = true;
    Options.WarningDialog = true;
    resize(720, 640);
    // No name: a section is named by its nodes.
    NameEdit->hide();
    // The row's caption is a widget of its own, so hiding the edit alone would leave the caption
    // standing.
    if (QWidget *l = MainLayout->labelForField(NameEdit))
        l->hide();
    Nodes = new TEdgeCardNodes(this);
    // The cast is unchecked and relies on the base form's top layout being a box layout. Index 0
    // puts the node block above the pages.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, Nodes);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));

    // The lines.
    auto *lines = new QWidget(MainPage);
    auto *ll = new QHBoxLayout(lines);
    ll->setContentsMargins(0, 0, 0, 0);
    IsPodCB = new QCheckBox(QStringLiteral("Подающий"), lines);
    IsObrCB = new QCheckBox(QStringLiteral("Обратный"), lines);
    ll->addWidget(IsPodCB);
    ll->addWidget(IsObrCB);
    TipDiamsLab = new QLabel(QStringLiteral("В"), lines);
    TipDiamsLab->setToolTip(QStringLiteral("Тип диаметра"));
    TipDiamsLab->setContextMenuPolicy(Qt::CustomContextMenu);
    DiamDopParamLab = new QLabel(lines);
    ll->addStretch();
    ll->addWidget(new QLabel(QStringLiteral("Диаметр:"), lines));
    ll->addWidget(TipDiamsLab);
    ll->addWidget(DiamDopParamLab);
    // Rows 0 to 4 are inserted at fixed positions, pushing the base form's own rows down. A new
    // row among them shifts the numbers used below.
    MainLayout->insertRow(0, QStringLiteral("Линии"), lines);

    auto *cols = new QWidget(MainPage);
    auto *cl = new QHBoxLayout(cols);
    cl->setContentsMargins(0, 0, 0, 0);
    DlinaMenu = new QMenu(this);
    QAction *fromSchem = DlinaMenu->addAction(QStringLiteral("Со схемы"));
    fromSchem->setToolTip(QStringLiteral("Автоматически вычислить длину трубопровода"));
    connect(fromSchem, &QAction::triggered, this, [this] { RecalcDlinaItemClick(); });
    // The control parameters are references to the member pointers, so one call creates a line's
    // panel and fills in its members. The suffix completes the object names: "P" gives DlinaP,
    // SherP, SoprP and DolP, "O" the same names for the return line.
    auto column = [&](const QString &title, QComboBox *&mater, QComboBox *&diam, QLineEdit *&dlina, QLineEdit *&sher, QLineEdit *&sopr,
                      QLineEdit *&dol, const char *suffix) {
        auto *box = new QGroupBox(title, cols);
        auto *f = new QFormLayout(box);
        mater = new QComboBox(box);
        diam = new QComboBox(box);
        dlina = NumberEdit(box, (QByteArray("Dlina") + suffix).constData());
        dlina->setToolTip(QStringLiteral("Правая кнопка мышки - пересчет длины"));
        dlina->setContextMenuPolicy(Qt::CustomContextMenu);
        // Capturing the reference parameter by copy copies the pointer it refers to, so the
        // handler stays valid after this lambda and the constructor have ended. Both length edits
        // share the one DlinaMenu, which is why its action works on both lines and not on the
        // clicked one.
        connect(dlina, &QLineEdit::customContextMenuRequested, this, [this, dlina](const QPoint &p) { DlinaMenu->popup(dlina->mapToGlobal(p)); });
        sher = NumberEdit(box, (QByteArray("Sher") + suffix).constData());
        sopr = NumberEdit(box, (QByteArray("Sopr") + suffix).constData());
        sopr->setToolTip(QStringLiteral("Двойной щелчок - вызов калькулятора"));
        // A line edit has no double-click signal, so the event is caught in eventFilter, which
        // opens the calculator for the line whose edit was hit.
        sopr->installEventFilter(this);
        dol = NumberEdit(box, (QByteArray("Dol") + suffix).constData());
        dol->setToolTip(QStringLiteral("Доля потерь от местных сопротивлений, %"));
        f->addRow(QStringLiteral("Материал"), mater);
        f->addRow(QStringLiteral("Диаметр, мм "), diam);
        f->addRow(QStringLiteral("Длина, м"), dlina);
        f->addRow(QStringLiteral("Шерох., мм"), sher);
        f->addRow(QStringLiteral("СКМС"), sopr);
        f->addRow(QStringLiteral("Доля потерь"), dol);
        cl->addWidget(box);
        return box;
    };
    PodPanel = column(QStringLiteral("Подающий"), TipMaterPCB, DiamPCBox, DlinaPDBEdit, SherPEdit, DBEdit8, DBEdit23, "P");
    ObrPanel = column(QStringLiteral("Обратный"), TipMaterOCB, DiamOCBox, DlinaODBEdit, SherOEdit, DBEdit9, DBEdit24, "O");
    MainLayout->insertRow(1, cols);

    MaterDiams = new TMaterDiamLists(this);
    MaterDiams->SetLine(0, TipMaterPCB, DiamPCBox, SherPEdit);
    MaterDiams->SetLine(1, TipMaterOCB, DiamOCBox, SherOEdit);
    MaterDiams->SetLabels(TipDiamsLab, DiamDopParamLab);
    DiamPopMenu = new QMenu(this);
    // The position is the kind number handed to SetKind: 0 inner, 1 nominal, 2 outer.
    const char *const kinds[] = {"Внутренний", "Условный", "Наружный"};
    for (int k = 0; k < 3; ++k)
        connect(DiamPopMenu->addAction(QString::fromUtf8(kinds[k])), &QAction::triggered, this, [this, k] { MaterDiams->SetKind(k); });
    connect(TipDiamsLab, &QLabel::customContextMenuRequested, this, [this](const QPoint &p) { DiamPopMenu->popup(TipDiamsLab->mapToGlobal(p)); });
    // The activated signal comes only from a choice made by the user. Filling the boxes in LoadOwn
    // therefore does not run MaterialChanged over the loaded diameters and roughness.
    connect(TipMaterPCB, &QComboBox::activated, this, [this] { MaterDiams->MaterialChanged(0); });
    connect(TipMaterOCB, &QComboBox::activated, this, [this] { MaterDiams->MaterialChanged(1); });
    connect(IsPodCB, &QCheckBox::clicked, this, [this] { IsPodCBClick(); });
    connect(IsObrCB, &QCheckBox::clicked, this, [this] { IsObrCBClick(); });
    // While the return line had no diameter when the card was loaded, its length follows what is
    // typed for the supply line. textEdited is sent for typing only, so setText in LoadOwn or
    // RecalcDlinaItemClick does not set off this copying.
    connect(DlinaPDBEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (DiamZero)
            DlinaODBEdit->setText(t);
    });

    auto *reg = new QGroupBox(QStringLiteral("Регулятор"), MainPage);
    auto *rl = new QHBoxLayout(reg);
    DBEdit13 = NumberEdit(reg, "RasReg");
    RasCBox = IndexCombo(reg, {QStringLiteral("не учитывать"), QStringLiteral("на подающей"), QStringLiteral("на обратной"),
                               QStringLiteral("на под. и обр.")});
    rl->addWidget(new QLabel(QStringLiteral("Расход, т/ч"), reg));
    rl->addWidget(DBEdit13);
    rl->addWidget(RasCBox);
    MainLayout->insertRow(2, reg);
    TransitCB = new QCheckBox(QStringLiteral("Транзитный"), MainPage);
    TransitCB->setToolTip(QStringLiteral("Данный трубопровод не является началом новой гидравлической сети"));
    MainLayout->insertRow(3, TransitCB);
    DrenCBox = IndexCombo(MainPage, {QStringLiteral("не известно"), QStringLiteral("отсутствует"), QStringLiteral("работает"),
                                     QStringLiteral("не работает")});
    MainLayout->insertRow(4, QStringLiteral("Дренаж"), DrenCBox);
    // Makes a list row with a "..." button that opens the reference book of that list. The box
    // parameter is a reference to the member, so the member is set before the handler below takes
    // its own copy of the pointer.
    auto listRow = [&](const QString &caption, QComboBox *&box, const QString &book) {
        auto *w = new QWidget(MainPage);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        box = new QComboBox(w);
        auto *b = new QToolButton(w);
        b->setText(QStringLiteral("..."));
        b->setToolTip(QStringLiteral("Редактирование списка"));
        h->addWidget(box, 1);
        h->addWidget(b);
        QComboBox *combo = box;
        connect(b, &QToolButton::clicked, this, [this, combo, book] {
            // The choice is kept by id and not by position, because editing the book may add or
            // remove rows. With nothing chosen -1 is kept, which FillList does not find among its
            // items, so the box stays without a choice.
            const QVariant keep = combo->currentIndex() >= 0 ? combo->currentData() : QVariant(-1);
            ShowRefBook(book, this);
            if (book == QLatin1String("TPrinForm"))
                FillList(combo, QStringLiteral("Organiz"), {0, 1}, "Cap", keep);
            else
                FillList(combo, QStringLiteral("Otvet"), {0, 0}, "FIO", keep);
        });
        // Inserts above the last two rows of the form, whatever their number is. With 10 rows the
        // new one goes to position 8; the next call sees 11 and uses 9, so the rows keep the order
        // of the calls.
        MainLayout->insertRow(MainLayout->rowCount() - 2, caption, w);
    };
    listRow(QStringLiteral("Принадлежность"), PrinCBox, QStringLiteral("TPrinForm"));
    listRow(QStringLiteral("Ответственный"), OtvetCBox, QStringLiteral("TOtvetForm"));
    auto *streetRow = new QWidget(MainPage);
    auto *sl = new QHBoxLayout(streetRow);
    sl->setContentsMargins(0, 0, 0, 0);
    // A read-only edit despite its name. It shows the street's caption, while the street's id
    // travels in its "Tag" property, set by LoadOwn and read by WriteOwn.
    StreetsCBox = new QLineEdit(streetRow);
    StreetsCBox->setReadOnly(true);
    StreetBtn = new QToolButton(streetRow);
    StreetBtn->setText(QStringLiteral("..."));
    StreetBtn->setToolTip(QStringLiteral("Редактирование списка улиц"));
    sl->addWidget(StreetsCBox, 1);
    sl->addWidget(StreetBtn);
    connect(StreetBtn, &QToolButton::clicked, this, [this] { StreetBtnClick(); });
    MainLayout->insertRow(MainLayout->rowCount() - 2, QStringLiteral("Улица"), streetRow);
    UchTypeCBox = IndexCombo(MainPage, {QStringLiteral("не определен"), QStringLiteral("круглый год"), QStringLiteral("отопительный период")});
    MainLayout->insertRow(MainLayout->rowCount() - 2, QStringLiteral("Режим работы"), UchTypeCBox);
    DBEdit16 = new QLineEdit(MainPage);
    DBEdit17 = new QLineEdit(MainPage);
    // The mask wants a digit at each 9 and shows "_" for a missing one. An empty date therefore
    // has the text "..", not an empty string, which any code testing these edits for emptiness
    // must allow for.
    for (QLineEdit *e : {DBEdit16, DBEdit17})
        e->setInputMask(QStringLiteral("99.99.9999;_"));
    MainLayout->insertRow(MainLayout->rowCount() - 2, QStringLiteral("Дата ввода"), DBEdit16);
    MainLayout->insertRow(MainLayout->rowCount() - 2, QStringLiteral("Дата последнего ремонта"), DBEdit17);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setMaximumHeight(60);
    MainLayout->addRow(QStringLiteral(" Дополнительная информация "), DBMemo1);

    // The heat-loss page.
    TeploPoteriTS = new QWidget(PageControl);
    auto *tl = new QVBoxLayout(TeploPoteriTS);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Подающий"), TeploPoteriTS), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Обратный"), TeploPoteriTS), 0, 2);
    P_IsolTypeCBox = new QComboBox(TeploPoteriTS);
    O_IsolTypeCBox = new QComboBox(TeploPoteriTS);
    EditIsolPBtn = new QToolButton(TeploPoteriTS);
    EditIsolPBtn->setText(QStringLiteral("..."));
    EditIsolPBtn->setToolTip(QStringLiteral("Редактирование списка"));
    auto gridRow = [&](int row, const QString &caption, QWidget *p, QWidget *o) {
        grid->addWidget(new QLabel(caption, TeploPoteriTS), row, 0);
        grid->addWidget(p, row, 1);
        grid->addWidget(o, row, 2);
    };
    gridRow(1, QStringLiteral("Тип изоляционного покрытия"), P_IsolTypeCBox, O_IsolTypeCBox);
    grid->addWidget(EditIsolPBtn, 1, 3);
    DBEdit1 = NumberEdit(TeploPoteriTS, "P_TolIzol");
    DBEdit2 = NumberEdit(TeploPoteriTS, "O_TolIzol");
    DBEdit3 = NumberEdit(TeploPoteriTS, "P_Stepen");
    DBEdit15 = NumberEdit(TeploPoteriTS, "O_Stepen");
    DBEdit3->setToolTip(QStringLiteral("Степень покрытия изоляцией по длине для подающей трубы (от 0 до 1)"));
    DBEdit15->setToolTip(QStringLiteral("Степень покрытия изоляцией по длине для обратной трубы (от 0 до 1)"));
    DBEdit5 = NumberEdit(TeploPoteriTS, "P_Armatura");
    DBEdit20 = NumberEdit(TeploPoteriTS, "O_Armatura");
    DBEdit12 = NumberEdit(TeploPoteriTS, "KoefNormPoteriP");
    DBEdit18 = NumberEdit(TeploPoteriTS, "KoefNormPoteriO");
    PodTempEdit = new QLineEdit(QStringLiteral("0"), TeploPoteriTS);
    ObrTempEdit = new QLineEdit(QStringLiteral("0"), TeploPoteriTS);
    PodTempEdit->setReadOnly(true);
    ObrTempEdit->setReadOnly(true);
    gridRow(2, QStringLiteral("Толщина изоляционного покрытия, мм"), DBEdit1, DBEdit2);
    gridRow(3, QStringLiteral("Степень покрытия по длине"), DBEdit3, DBEdit15);
    gridRow(4, QStringLiteral("Коэффициент потерь в арматуре"), DBEdit5, DBEdit20);
    gridRow(5, QStringLiteral("Коэффициент норм. теплопотерь"), DBEdit12, DBEdit18);
    gridRow(6, QStringLiteral("Температура теплоносителя, °C "), PodTempEdit, ObrTempEdit);
    tl->addLayout(grid);

    auto *calc = new QGroupBox(QStringLiteral(" Расчетные теплопотери "), TeploPoteriTS);
    auto *cg = new QGridLayout(calc);
    PoteriPK = ShowEdit(calc);
    PoteriOK = ShowEdit(calc);
    PoteriK = ShowEdit(calc);
    PoteriPW = ShowEdit(calc);
    PoteriOW = ShowEdit(calc);
    PoteriW = ShowEdit(calc);
    const char *const heads[] = {"Под.", "Обр.", "Сум."};
    for (int i = 0; i < 3; ++i)
        cg->addWidget(new QLabel(QString::fromUtf8(heads[i]), calc), 0, i);
    cg->addWidget(PoteriPK, 1, 0);
    cg->addWidget(PoteriOK, 1, 1);
    cg->addWidget(PoteriK, 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("Мкал/ч"), calc), 1, 3);
    cg->addWidget(PoteriPW, 2, 0);
    cg->addWidget(PoteriOW, 2, 1);
    cg->addWidget(PoteriW, 2, 2);
    cg->addWidget(new QLabel(QStringLiteral("кВт"), calc), 2, 3);
    tl->addWidget(calc);
    auto *norm = new QGroupBox(QStringLiteral("Норм. теплопотери, Мкал/ч"), TeploPoteriTS);
    auto *ng = new QGridLayout(norm);
    NormPoteriPEdit = ShowEdit(norm);
    NormPoteriOEdit = ShowEdit(norm);
    NormPoteriKP = ShowEdit(norm);
    NormPoteriKO = ShowEdit(norm);
    NormEdit = ShowEdit(norm);
    NormKEdit = ShowEdit(norm);
    // The left edit of each pair holds the plain normative loss, the right one the loss multiplied
    // by the line's coefficient K. The last row holds the two sums.
    const std::pair<const char *, std::pair<QLineEdit *, QLineEdit *>> normRows[] = {
        {"Под.", {NormPoteriPEdit, NormPoteriKP}}, {"Обр.", {NormPoteriOEdit, NormPoteriKO}}, {"Сум.", {NormEdit, NormKEdit}}};
    for (int i = 0; i < 3; ++i) {
        ng->addWidget(new QLabel(QString::fromUtf8(normRows[i].first), norm), i, 0);
        ng->addWidget(normRows[i].second.first, i, 1);
        ng->addWidget(new QLabel(QStringLiteral(" * К ="), norm), i, 2);
        ng->addWidget(normRows[i].second.second, i, 3);
    }
    tl->addWidget(norm);
    auto *req = new QHBoxLayout;
    FormulaCBox = new QCheckBox(QStringLiteral("формула"), TeploPoteriTS);
    FormulaCBox->setToolTip(QStringLiteral("Выводить формулу по окончанию расчета"));
    RaschetTPBtn = new QPushButton(QStringLiteral("Расчет"), TeploPoteriTS);
    RaschetTPBtn->setToolTip(QStringLiteral("Произвести расчет"));
    RaschetTPBtn->setAutoDefault(false);
    req->addStretch();
    req->addWidget(FormulaCBox);
    req->addWidget(RaschetTPBtn);
    tl->addLayout(req);

    auto *lay = new QGroupBox(QStringLiteral("Данные по способу прокладки"), TeploPoteriTS);
    auto *lv = new QVBoxLayout(lay);
    auto *lt = new QHBoxLayout;
    ProkladkaCB = new QComboBox(lay);
    for (int i = 0; i < 6; ++i)
        ProkladkaCB->addItem(QString::fromUtf8(kLayings[i]), i);
    lt->addWidget(new QLabel(QStringLiteral("Тип"), lay));
    lt->addWidget(ProkladkaCB, 1);
    lv->addLayout(lt);
    ProkladkaPC = new QStackedWidget(lay);
    // Adds one page to the laying stack. The edits come as addresses of the member pointers, so
    // the members are set as the page is built, and a note without edits makes a page of text
    // only.
    auto page = [&](const QVector<std::pair<const char *, QLineEdit **>> &edits, const char *note) {
        auto *w = new QWidget(ProkladkaPC);
        auto *f = new QFormLayout(w);
        if (note)
            f->addRow(new QLabel(QString::fromUtf8(note), w));
        for (const auto &[caption, edit] : edits) {
            *edit = new QLineEdit(QStringLiteral("0"), w);
            f->addRow(QString::fromUtf8(caption), *edit);
        }
        ProkladkaPC->addWidget(w);
    };
    // The six calls must follow the order of kLayings, since the combo box index picks the page
    // directly. Types 0 and 2 have no values but still need their pages; without the empty third
    // one, type 3 would show the page of type 4.
    page({}, "Тип прокладки не указан");
    page({{"Высота канала, м", &VisotaEdit}, {"Глубина заложения оси канала, м", &KGlubinaEdit}, {"Ширина канала, м", &ShirinaEdit}},
         nullptr);
    page({}, nullptr);
    page({{"Глубина заложения труб, м", &GlubinaEdit}, {"Расстояние между центрами труб, м", &RastEdit}}, nullptr);
    page({{"Температура воздуха в подвале/тоннеле, °С", &TempTonEdit}}, nullptr);
    page({{"Температура воздуха в помещении, °С", &TempPomEdit}}, nullptr);
    for (QLineEdit *e : {VisotaEdit, KGlubinaEdit, ShirinaEdit, GlubinaEdit, RastEdit, TempTonEdit, TempPomEdit})
        TVLPassportForm::FloatField(e);
    lv->addWidget(ProkladkaPC);
    tl->addWidget(lay);
    tl->addStretch();
    PageControl->insertTab(1, TeploPoteriTS, QStringLiteral("Тепловые потери"));
    connect(ProkladkaCB, &QComboBox::activated, this, [this] { ProkladkaCBChange(); });
    connect(RaschetTPBtn, &QPushButton::clicked, this, [this] { RaschetTPBtnClick(); });
    connect(EditIsolPBtn, &QToolButton::clicked, this, [this] { EditIsolPBtnClick(); });

    DamBtn = new QPushButton(QStringLiteral("Аварии"), this);
    DamBtn->setToolTip(QStringLiteral("Таблица аварий для данного трубопровода"));
    DamBtn->setAutoDefault(false);
    // Here the cast is checked: the button joins the bottom row only when the last item of the
    // form's layout is a box layout.
    if (auto *bottom = qobject_cast<QBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout()))
        bottom->insertWidget(1, DamBtn);
    connect(DamBtn, &QPushButton::clicked, this, [this] { DamBtnClick(); });

    // The stored fields, one control each.
    const TCardFieldKind F = TCardFieldKind::Float;
    // Only columns that map one to one to a control are bound. Nodes, local-resistance strings,
    // laying, street, owner, responsible person, materials, diameters and insulation are missing
    // here on purpose: they need an id, a pair or a comparison of their own and are stored by
    // WriteOwn. Binding one of them too would give its column two writers.
    Bind(DlinaPDBEdit, TCardData::Edge, QStringLiteral("DlinaP"), F, QStringLiteral("Длина, м (подающий)"));
    Bind(DlinaODBEdit, TCardData::Edge, QStringLiteral("DlinaO"), F, QStringLiteral("Длина, м (обратный)"));
    Bind(SherPEdit, TCardData::EdgeInfo, QStringLiteral("SherP"), F, QStringLiteral("Шерох., мм (подающий)"));
    Bind(SherOEdit, TCardData::EdgeInfo, QStringLiteral("SherO"), F, QStringLiteral("Шерох., мм (обратный)"));
    Bind(DBEdit8, TCardData::Edge, QStringLiteral("SoprP"), F, QStringLiteral("СКМС (подающий)"));
    Bind(DBEdit9, TCardData::Edge, QStringLiteral("SoprO"), F, QStringLiteral("СКМС (обратный)"));
    Bind(DBEdit23, TCardData::EdgeInfo, QStringLiteral("DolP"), F, QStringLiteral("Доля потерь (подающий)"));
    Bind(DBEdit24, TCardData::EdgeInfo, QStringLiteral("DolO"), F, QStringLiteral("Доля потерь (обратный)"));
    Bind(DBEdit13, TCardData::Edge, QStringLiteral("RasReg"), F, QStringLiteral("Расход, т/ч"));
    Bind(RasCBox, TCardData::Edge, QStringLiteral("TipReg"), TCardFieldKind::List, QStringLiteral("Регулятор"));
    Bind(TransitCB, TCardData::Edge, QStringLiteral("IsTransit"), TCardFieldKind::Check, QStringLiteral("Транзитный"));
    Bind(DrenCBox, TCardData::Edge, QStringLiteral("Drenazh"), TCardFieldKind::List, QStringLiteral("Дренаж"));
    Bind(UchTypeCBox, TCardData::Edge, QStringLiteral("UchType"), TCardFieldKind::List, QStringLiteral("Режим работы"));
    Bind(DBEdit16, TCardData::Edge, QStringLiteral("DataVvoda"), TCardFieldKind::Date, QStringLiteral("Дата ввода"));
    Bind(DBEdit17, TCardData::Edge, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата последнего ремонта"));
    Bind(DBMemo1, TCardData::Edge, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    Bind(IsPodCB, TCardData::EdgeInfo, QStringLiteral("IsPipeP"), TCardFieldKind::Check, QStringLiteral("Подающий"));
    Bind(IsObrCB, TCardData::EdgeInfo, QStringLiteral("IsPipeO"), TCardFieldKind::Check, QStringLiteral("Обратный"));
    Bind(DBEdit1, TCardData::Info, QStringLiteral("P_TolIzol"), F, QStringLiteral("Толщина изоляционного покрытия (подающий)"));
    Bind(DBEdit2, TCardData::Info, QStringLiteral("O_TolIzol"), F, QStringLiteral("Толщина изоляционного покрытия (обратный)"));
    Bind(DBEdit3, TCardData::Info, QStringLiteral("P_Stepen"), F, QStringLiteral("Степень покрытия по длине (подающий)"));
    Bind(DBEdit15, TCardData::Info, QStringLiteral("O_Stepen"), F, QStringLiteral("Степень покрытия по длине (обратный)"));
    Bind(DBEdit5, TCardData::Info, QStringLiteral("P_Armatura"), F, QStringLiteral("Коэффициент потерь в арматуре (подающий)"));
    Bind(DBEdit20, TCardData::Info, QStringLiteral("O_Armatura"), F, QStringLiteral("Коэффициент потерь в арматуре (обратный)"));
    Bind(DBEdit12, TCardData::Info, QStringLiteral("KoefNormPoteriP"), F, QStringLiteral("Коэффициент норм. теплопотерь (подающий)"));
    Bind(DBEdit18, TCardData::Info, QStringLiteral("KoefNormPoteriO"), F, QStringLiteral("Коэффициент норм. теплопотерь (обратный)"));
}

// Names the table in the message about a failed write. Edge and EdgeInfo share one name, because
// the user knows both rows as the pipe table.
QString TPipeDatForm::ApplyTextOf(TCardData Data) const
{
    const char *table = Data == TCardData::Schema ? "Схема" : Data == TCardData::Info ? "Трубопроводы - Тепловые потери" : "Трубопроводы";
    return QStringLiteral("Проблемы с записью данных в таблицу \"%1\"").arg(QString::fromUtf8(table));
}

// Refills a list box from a server method: "Не указано" with id 0 comes first, then one item per
// row with the row's id as data. The dataset is closed before the call and opened after it, so
// that it takes the new result.
void TPipeDatForm::FillList(QComboBox *Box, const QString &Method, const QVariantList &Args, const char *CapField, const QVariant &Selected)
{
    Box->clear();
    Box->addItem(QStringLiteral("Не указано"), 0);
    // The "Otvet" result is read from cdsSpisok, that of any other method from cdsDop. A new
    // method has to be matched to the dataset its result arrives in.
    TClientDataSet &ds = Method == QLatin1String("Otvet") ? DM->cdsSpisok : DM->cdsDop;
    ds.Close();
    QVector<TServerArg> args;
    for (const QVariant &a : Args)
        args << TServerArg(a);
    DM->AppServer(Method, args);
    ds.Open();
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        Box->addItem(ds.FieldByName(CapField).AsString(), ds.FieldByName("Id").AsInteger());
    // Selected 0 finds "Не указано". An id that the list does not contain leaves the box with no
    // choice, and so does an invalid value.
    Box->setCurrentIndex(Selected.isValid() ? Box->findData(Selected) : -1);
}

// Fills what Bind does not cover and records the loaded state that WriteOwn and SaveOwn compare
// with. The bound controls must be filled before it runs: it reads the two line check boxes, the
// working-mode box and, through ShowLosses, the coefficient edits.
void TPipeDatForm::LoadOwn()
{
    TClientDataSet &uch = DM->cdsUchastki, &info = DM->cdsUchInfo, &pot = DM->cdsPotrInfo;
    MaterDiams->NetBase = NetBase;
    Nodes->Load(uch);
    // These strings hold the calculator's own input, apart from its total, which is the bound
    // SoprP or SoprO number. OpenSKMSCalc replaces SKMS; LoadedSKMS stays behind to show the
    // change.
    SKMS[0] = LoadedSKMS[0] = uch.FieldByName("SKMS_P").AsString();
    SKMS[1] = LoadedSKMS[1] = uch.FieldByName("SKMS_O").AsString();
    // Laying.
    const int prokl = info.FieldByName("Prokladka").AsInteger();
    // A stored number outside 1 to 5 is shown as type 0: a 7 gives 0. As the box then also stands
    // at 0, WriteOwn sees no difference and leaves the 7 in the row until the user picks another
    // type.
    ProklData.ProklIndex = prokl >= 1 && prokl <= 5 ? prokl : 0;
    // A null column becomes an empty string and not "0", so that WriteOwn can tell "no value" from
    // a stored zero.
    auto fieldText = [&](const char *f) { return uch.FieldByName(f).IsNull() ? QString() : QLocale().toString(uch.FieldByName(f).AsFloat(), 'g', 15); };
    ProklData.Veter = fieldText("Veter");
    ProklData.Glubina = fieldText("Glubina");
    ProklData.Visota = fieldText("Visota");
    ProklData.Rasstoyanie = fieldText("Rasstoyanie");
    ProklData.Shirina = fieldText("Shirina");
    ShowProklData();
    // The panels follow the clicked signal, which setting a check box from code does not send, so
    // their visibility is brought in line here.
    IsPodCBClick();
    IsObrCBClick();
    DlinaZero = uch.FieldByName("DlinaP").AsFloat() <= 0;
    DiamZero = info.FieldByName("IdDiamO").IsNull() || info.FieldByName("IdDiamO").AsInteger() < 1;
    // These four values are what SaveOwn measures the new diameters and lengths against.
    DiamP_old = info.FieldByName("DiamP").AsInteger();
    DiamO_old = info.FieldByName("DiamO").AsInteger();
    DlinaP_old = uch.FieldByName("DlinaP").AsFloat();
    DlinaO_old = uch.FieldByName("DlinaO").AsFloat();
    StreetsCBox->setText(uch.FieldByName("StreetCap").AsString());
    StreetsCBox->setProperty("Tag", uch.FieldByName("Street").AsInteger());
    // A stored mode below 1 shows "не определен".
    if (UchTypeCBox->currentIndex() < 0)
        UchTypeCBox->setCurrentIndex(0);
    MarkLoaded(UchTypeCBox);
    const int prin = info.FieldByName("Prin").AsInteger(), otvet = info.FieldByName("Otvet").AsInteger();
    const int materP = info.FieldByName("IdDiamTabP").AsInteger(), materO = info.FieldByName("IdDiamTabO").AsInteger();
    // A null diameter is kept as -1, the same number that WriteOwn expects from Selected when no
    // diameter is chosen, so an empty box over an empty column is no change.
    LoadedDiam[0] = info.FieldByName("IdDiamP").IsNull() ? -1 : info.FieldByName("IdDiamP").AsInteger();
    LoadedDiam[1] = info.FieldByName("IdDiamO").IsNull() ? -1 : info.FieldByName("IdDiamO").AsInteger();
    const int isolP = pot.FieldByName("P_TipIzol").AsInteger(), isolO = pot.FieldByName("O_TipIzol").AsInteger();
    LoadedIsol[0] = pot.FieldByName("P_TipIzol").IsNull() ? QVariant() : QVariant(isolP);
    LoadedIsol[1] = pot.FieldByName("O_TipIzol").IsNull() ? QVariant() : QVariant(isolO);
    const double qp = pot.FieldByName("TeploPoteriP").AsFloat(), qo = pot.FieldByName("TeploPoteriO").AsFloat();
    const double np = pot.FieldByName("NormTeploPoteriP").AsFloat(), no = pot.FieldByName("NormTeploPoteriO").AsFloat();
    FillList(PrinCBox, QStringLiteral("Organiz"), {0, 1}, "Cap", prin);
    FillList(OtvetCBox, QStringLiteral("Otvet"), {0, 0}, "FIO", otvet);
    // Taken after the list is filled: the baseline is what the box can show. A stored id that the
    // list lacks gives an invalid value here, matching the empty box.
    LoadedPrin = PrinCBox->currentIndex() >= 0 ? PrinCBox->currentData() : QVariant();
    LoadedOtvet = OtvetCBox->currentIndex() >= 0 ? OtvetCBox->currentData() : QVariant();
    MaterDiams->FillMaterials(materP, materO, IsPodCB->isChecked(), IsObrCB->isChecked());
    // The baseline is the stored id and not the box's choice. If the lists settle on another
    // material than the stored one, WriteOwn finds the difference and stores it.
    LoadedMater[0] = materP;
    LoadedMater[1] = materO;
    DiamPCBox->setCurrentIndex(-1);
    DiamOCBox->setCurrentIndex(-1);
    MaterDiams->FillDiams(DiamPCBox, MaterDiams->MaterialId(0), LoadedDiam[0], ParamSet.Tables.IspDiam);
    MaterDiams->FillDiams(DiamOCBox, MaterDiams->MaterialId(1), LoadedDiam[1], ParamSet.Tables.IspDiam);
    // A section stored without a supply length gets the length of its line on the map, if the
    // setting asks for it, in both edits and with one decimal: 123.46 is shown as 123.5 in the
    // locale's notation. The cast is unchecked, so the card's element must be a TPolyPixObject.
    if (DlinaZero && ParamSet.FillUchDlina && Element) {
        const QString len = QLocale().toString(static_cast<TPolyPixObject *>(Element)->GetDlina(), 'f', 1);
        DlinaPDBEdit->setText(len);
        DlinaODBEdit->setText(len);
    }
    FillIsolTypes(isolP, isolO);
    // Taken after FillIsolTypes has put in the default insulation for a stored 0. The default is
    // thus shown but counts as unchanged, and WriteOwn does not store it unless the user moves the
    // list.
    LoadedIsolIndex[0] = P_IsolTypeCBox->currentIndex();
    LoadedIsolIndex[1] = O_IsolTypeCBox->currentIndex();
    ShowTeploPoteri();
    ShowLosses(qp, qo, np, no);
}

// Shows ProklData in the edits of the laying pages, with "0" for a missing value. Setting the
// combo box from code does not send activated, so ProkladkaCBChange does not replace the loaded
// values with the defaults.
void TPipeDatForm::ShowProklData()
{
    ProkladkaCB->setCurrentIndex(ProklData.ProklIndex);
    ProkladkaPC->setCurrentIndex(ProklData.ProklIndex);
    auto or0 = [](const QString &t) { return t.isEmpty() ? QStringLiteral("0") : t; };
    // The basement and the room temperature share the Veter column, and the two depth edits share
    // Glubina. Both edits of a pair are filled; only the one on the chosen type's page is stored.
    TempPomEdit->setText(or0(ProklData.Veter));
    TempTonEdit->setText(or0(ProklData.Veter));
    GlubinaEdit->setText(or0(ProklData.Glubina));
    KGlubinaEdit->setText(or0(ProklData.Glubina));
    VisotaEdit->setText(or0(ProklData.Visota));
    RastEdit->setText(or0(ProklData.Rasstoyanie));
    ShirinaEdit->setText(or0(ProklData.Shirina));
}

// Tells which edits count for a laying type and which column each belongs to. CheckOwn, WriteOwn
// and SaveOwn all go by this table, so a new laying value has to be entered here to be checked,
// stored and remembered. Types 0 and 2 give an empty list.
QVector<std::pair<QLineEdit *, const char *>> TPipeDatForm::ProklEdits(int Index) const
{
    switch (Index) {
    case 1:
        return {{VisotaEdit, "Visota"}, {KGlubinaEdit, "Glubina"}, {ShirinaEdit, "Shirina"}};
    case 3:
        return {{GlubinaEdit, "Glubina"}, {RastEdit, "Rasstoyanie"}};
    case 4:
        return {{TempTonEdit, "Veter"}};
    case 5:
        return {{TempPomEdit, "Veter"}};
    default:
        return {};
    }
}

// Runs on a choice by the user and puts the default values of the settings into the chosen type's
// edits. The signal also comes when the same type is picked again, so that too replaces typed or
// loaded values. The edits of the other pages are left alone.
void TPipeDatForm::ProkladkaCBChange()
{
    const int i = ProkladkaCB->currentIndex();
    ProkladkaPC->setCurrentIndex(i);
    const TTeploPoteriParams &t = ParamSet.TeploPoteri;
    auto put = [](QLineEdit *e, double v) { e->setText(QLocale().toString(v, 'g', 15)); };
    switch (i) {
    case 1:
        put(VisotaEdit, t.KanalVisota);
        put(KGlubinaEdit, t.KanalGlubina);
        put(ShirinaEdit, t.KanalShirina);
        break;
    case 3:
        put(GlubinaEdit, t.KanalGlubina);
        put(RastEdit, t.Centr);
        break;
    case 4:
        put(TempTonEdit, t.TempVozdPodval);
        break;
    case 5:
        put(TempPomEdit, t.TempVozdPomezh);
        break;
    default:
        break;
    }
}

// Loads both insulation boxes from one server call and selects the given ids. The first item, "Не
// указано", carries an invalid value as data, which WriteOwn turns into -1. An id the book does
// not have leaves the box without a choice.
void TPipeDatForm::FillIsolTypes(int IdP, int IdO)
{
    // Only 0 is replaced by the default of the settings: with DefIsol 4, an IdP of 0 selects the
    // row with id 4. A caller that wants no default passes -1.
    if (IdP == 0)
        IdP = ParamSet.TeploPoteri.DefIsol;
    if (IdO == 0)
        IdO = ParamSet.TeploPoteri.DefIsol;
    for (QComboBox *b : {P_IsolTypeCBox, O_IsolTypeCBox})
        b->clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    DM->AppServer(QStringLiteral("Isolations"), {0, 0});
    ds.Open();
    TCloseOnExit closer{ds};
    for (QComboBox *b : {P_IsolTypeCBox, O_IsolTypeCBox})
        b->addItem(QStringLiteral("Не указано"), QVariant());
    int posP = -1, posO = -1;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName("Id").AsInteger();
        for (QComboBox *b : {P_IsolTypeCBox, O_IsolTypeCBox}) {
            b->addItem(ds.FieldByName("Cap").AsString(), id);
            // The heat coefficient goes into a second data role, since currentData of these boxes
            // has to stay the insulation's id.
            b->setItemData(b->count() - 1, ds.FieldByName("Koef").AsFloat(), Qt::UserRole + 1);
        }
        if (id == IdP)
            posP = P_IsolTypeCBox->count() - 1;
        if (id == IdO)
            posO = O_IsolTypeCBox->count() - 1;
    }
    P_IsolTypeCBox->setCurrentIndex(posP);
    O_IsolTypeCBox->setCurrentIndex(posO);
}

void TPipeDatForm::EditIsolPBtnClick()
{
    // No choice and "Не указано" both become -1 and not 0, because FillIsolTypes would answer 0
    // with the default insulation and so change what the user had left unset.
    auto idOf = [](QComboBox *b) { return b->currentIndex() < 0 ? -1 : b->currentData().isValid() ? b->currentData().toInt() : -1; };
    const int p = idOf(P_IsolTypeCBox), o = idOf(O_IsolTypeCBox);
    ShowRefBook(QStringLiteral("TIsolForm"), this);
    FillIsolTypes(p, o);
}

// Shows the heat carrier's temperatures. With SetTemp they come from the parameters of the network
// type, otherwise from the heat source's network. When the server returns no row, the edits keep
// their former text, which is "0" in a new window.
void TPipeDatForm::ShowTeploPoteri()
{
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    if (ParamSet.RasPoteri.SetTemp) {
        DM->AppServer(QStringLiteral("NetworkTypeParams"), {IdNetwork, 0});
        dop.Open();
        TCloseOnExit closer{dop};
        if (!dop.IsEmpty()) {
            PodTempEdit->setText(dop.FieldByName("PTemp").AsString());
            ObrTempEdit->setText(dop.FieldByName("OTemp").AsString());
        }
        return;
    }
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {fId, IdNetwork, 0, 15});
    dop.Open();
    TCloseOnExit closer{dop};
    if (dop.IsEmpty())
        return;
    if (NetBase == 0) {
        TTempRezhimCalc t;
        try {
            // For network base 0 the temperatures are calculated for the current outdoor
            // temperature and shown with one decimal. A result other than 0 has the same effect as
            // the exception below: the edits stay as they were.
            if (t.Calc(TTempRezhim::RowOf(dop), TempRezhim.Tn) == 0) {
                PodTempEdit->setText(Fixed(t.Tau1o, 1));
                ObrTempEdit->setText(Fixed(t.Tau2o, 1));
            }
        } catch (const ETextError &) {
            // An unphysical schedule leaves the temperatures as they are.
        }
    } else if (NetBase == 1) {
        PodTempEdit->setText(dop.FieldByName("Tvod_p").AsString());
        ObrTempEdit->setText(dop.FieldByName("Tvod_o").AsString());
    }
}

// Takes the calculated and the normative losses of both lines in Mcal/h. The sums are made from
// the full numbers and rounded afterwards, so a shown sum may differ in its last digit from the
// sum of the shown parts.
void TPipeDatForm::ShowLosses(double QP, double QO, double NP, double NO)
{
    PoteriPK->setText(Fixed(QP, 4));
    PoteriOK->setText(Fixed(QO, 4));
    PoteriK->setText(Fixed(QP + QO, 4));
    // 1 Mcal/h is 1.163 kW. Losses of 10 and 5 Mcal/h are shown as 11.6300 and 5.8150 kW, with the
    // sum 17.4450.
    PoteriPW->setText(Fixed(QP * 1.163, 4));
    PoteriOW->setText(Fixed(QO * 1.163, 4));
    PoteriW->setText(Fixed(QP * 1.163 + QO * 1.163, 4));
    // The coefficients are read from the edits at the time of the call, so a typed but unsaved K
    // counts. With K 1.2 a normative loss of 10 gives 12.00. An empty or unreadable coefficient
    // counts as 0.
    const double kp = EditNumber(DBEdit12).value_or(0), ko = EditNumber(DBEdit18).value_or(0);
    NormPoteriPEdit->setText(Fixed(NP, 2));
    NormPoteriOEdit->setText(Fixed(NO, 2));
    NormPoteriKP->setText(Fixed(kp * NP, 2));
    NormPoteriKO->setText(Fixed(ko * NO, 2));
    NormEdit->setText(Fixed(NP + NO, 2));
    NormKEdit->setText(Fixed(kp * NP + ko * NO, 2));
}

// Builds the parameters of the loss calculation from the program's settings and the pipe's id.
// Nothing typed into the card goes in, so unsaved changes to insulation or laying have no part in
// the request.
QString TPipeDatForm::LossRequestJson(int PipeId)
{
    // JSON has no notation for infinity or NaN, so such a number is sent as 0. 17 digits carry a
    // double over without loss, and QString::number writes a point in any locale.
    auto num = [](double v) { return std::isfinite(v) ? QString::number(v, 'g', 17) : QStringLiteral("0"); };
    auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each value is already a finished piece of JSON and is joined without quoting or escaping. A
    // text value must bring its own quotes, as the pipe id does: id 42 becomes "42" in quotes.
    const QList<std::pair<const char *, QString>> members{
        {"CurrTemp", num(TempRezhim.Tn)},
        {"IsSetTemp", flag(ParamSet.RasPoteri.SetTemp)},
        {"UsredTempVozduh", num(0)},
        {"UsredTempGrunt", num(0)},
        {"TempPomesch", num(ParamSet.TeploPoteri.TempVozdPomezh)},
        {"TempPodval", num(ParamSet.TeploPoteri.TempVozdPodval)},
        {"DefYear", QString::number(ParamSet.RasPoteri.UchVvod)},
        {"WithRashod", flag(ParamSet.RasPoteri.TPNullRash)},
        {"TempHV", num(0)},
        {"B", num(ParamSet.TeploPoteri.DolMasRash)},
        {"KUtech", num(ParamSet.Raschet.UtechKoef)},
        {"TemperP", num(0)},
        {"TemperO", num(0)},
        {"KolChasov", QStringLiteral("0")},
        {"NeedSys", flag(ParamSet.TeploPoteri.NeedSys)},
        {"NeedVirtual", flag(false)},
        {"Pipes", QStringLiteral("\"%1\"").arg(PipeId)}};
    QStringList parts;
    // Both places are filled in one arg call, so a percent sign inside a value would not be taken
    // for another place. A temperature of -25 becomes "CurrTemp":-25.
    for (const auto &[key, value] : members)
        parts << QStringLiteral("\"%1\":%2").arg(QString::fromLatin1(key), value);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// An unlisted code gives an empty string, which RaschetTPBtnClick takes as nothing to tell. Code
// 11 also serves there for a request that failed with an exception.
QString TPipeDatForm::LossCodeText(int Code)
{
    switch (Code) {
    case 1:
        return QStringLiteral("Не удалось вычислить расчетные тепловые потери!");
    case 10:
        return QStringLiteral("Не удалось вычислить нормативные тепловые потери!");
    case 11:
        return QStringLiteral("Не удалось вычислить тепловые потери!");
    case 50:
        return QStringLiteral("Для данного диаметра трубопровода нет данных в таблице нормативных тепловых потерь!");
    default:
        return QString();
    }
}

// Has the server calculate the losses for the active heat source and shows the returned row;
// without an active source nothing is sent. The numbers are shown even when the returned code
// brings a message, and an empty result shows zeros.
void TPipeDatForm::RaschetTPBtnClick()
{
    const int istok = ObjectsManadger ? ObjectsManadger->ActiveIstok.Id : 0;
    if (istok <= 0) {
        ShowMessage(QStringLiteral("Нет активного источника теплоснабжения!"));
        return;
    }
    // The same string goes both ways: "1" asks for the formula, and through VarRef the server's
    // answer comes back in it.
    QString formula = FormulaCBox->isChecked() ? QStringLiteral("1") : QString();
    int code = 11;
    try {
        DM->cdsDop.Close();
        code = DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {fId, istok, IdNetwork, VarRef(formula), LossRequestJson(fId), 10}).toInt();
        TClientDataSet &dop = DM->cdsDop;
        dop.Open();
        TCloseOnExit closer{dop};
        if (dop.IsEmpty())
            ShowLosses(0, 0, 0, 0);
        else
            ShowLosses(dop.FieldByName("TeploPoteriP").AsFloat(), dop.FieldByName("TeploPoteriO").AsFloat(),
                       dop.FieldByName("NormTeploPoteriP").AsFloat(), dop.FieldByName("NormTeploPoteriO").AsFloat());
    } catch (const ETextError &e) {
        qWarning("heat loss request: %s", qPrintable(e.Text()));
        // Set again because the exception may come after the call has already returned its code,
        // for example when the dataset is opened. A code of 0 left from that call would pass the
        // failure over in silence.
        code = 11;
    }
    const QString text = LossCodeText(code);
    if (!text.isEmpty())
        ShowMessage(text);
    // With code 11 the string may still hold the "1" of the request and is not shown. Under the
    // other codes, including those with a message, the formula is shown and put on the clipboard.
    if (FormulaCBox->isChecked() && code != 11) {
        QApplication::clipboard()->setText(formula);
        ShowMessage(formula);
    }
}

void TPipeDatForm::StreetBtnClick()
{
    PickCardStreet(this, StreetsCBox);
}

// Only hides the panel. The values of a line that is switched off stay in their controls, come
// back when it is switched on again, and still take part in saving.
void TPipeDatForm::IsPodCBClick()
{
    PodPanel->setVisible(IsPodCB->isChecked());
}

void TPipeDatForm::IsObrCBClick()
{
    ObrPanel->setVisible(IsObrCB->isChecked());
}

// Writes the length on the map into the edits of the lines that are switched on, after the user
// has agreed. The result is only typed in for the user and is stored with the next save.
void TPipeDatForm::RecalcDlinaItemClick()
{
    if (!ShowRequest(QStringLiteral("Пересчет длины трубопровода. Продолжить?")))
        return;
    // The checked cast covers a card without an element as well as an element that is no polyline;
    // in both cases the lengths stay.
    auto *pipe = dynamic_cast<TPolyPixObject *>(Element);
    if (!pipe)
        return;
    const QString len = QLocale().toString(pipe->GetDlina(), 'f', 1);
    if (IsPodCB->isChecked())
        DlinaPDBEdit->setText(len);
    if (IsObrCB->isChecked())
        DlinaODBEdit->setText(len);
}

void TPipeDatForm::OpenSKMSCalc(int Line)
{
    const int level = GetAccType(QStringLiteral("Dat_Uch_SKMS"), IdKontur);
    if (level <= 0)
        return;
    TSKMSCalcForm calc(this);
    calc.CanEdit = level == 2;
    calc.FromString(SKMS[Line]);
    // Only this one result of the dialog takes the total and the input over; any other way of
    // closing it leaves both the edit and the string untouched.
    if (calc.exec() != 6)
        return;
    QLineEdit *mine = Line == 0 ? DBEdit8 : DBEdit9, *other = Line == 0 ? DBEdit9 : DBEdit8;
    mine->setText(calc.ItogEdit->text());
    SKMS[Line] = calc.ToString();
    // The other line gets the total only when its edit reads exactly "0"; an empty edit or "0.0"
    // is left alone. Its calculator string is not changed, so the copied total has no input behind
    // it.
    if (other->text() == QLatin1String("0"))
        other->setText(calc.ItogEdit->text());
}

// The failures table has its own access key. Level 0 opens nothing, level 1 shows the table, level
// 2 lets the user edit it.
void TPipeDatForm::DamBtnClick()
{
    const int level = GetAccType(QStringLiteral("Dat_Uch_Avar"), IdKontur);
    if (level <= 0)
        return;
    TUchDamForm dam(this);
    dam.CanEdit = level == 2;
    dam.PipeCap = Nodes->PipeCaption();
    dam.IdPipe = fId;
    dam.IdObject = IdObject;
    dam.Base = NetBase;
    dam.exec();
}

// Only the edits of the chosen laying type are checked, so bad text on another page does not block
// the save. An empty edit passes as 0. WriteOwn and SaveOwn turn unreadable text into 0 and depend
// on this check having stopped it first.
bool TPipeDatForm::CheckOwn()
{
    for (const auto &[edit, field] : ProklEdits(ProkladkaCB->currentIndex()))
        if (!EditNumber(edit)) {
            ShowMessage(QStringLiteral("Неверное значение параметра прокладки!"));
            // The page is brought to the front before the focus is set, as an edit on a hidden
            // page cannot take it.
            PageControl->setCurrentWidget(TeploPoteriTS);
            edit->setFocus();
            return false;
        }
    return true;
}

// Called with one of the card's rows at a time; writes the values Bind does not cover. Edit is
// called before each value, so it has to bear repeated calls, and a row without differences gets
// no Edit from here. Input is refused in CheckOwn, so the result here is always true.
bool TPipeDatForm::WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit)
{
    auto set = [&](const char *field, const QVariant &v) {
        Edit();
        Ds.FieldByName(field).SetValue(v);
    };
    switch (Data) {
    case TCardData::Edge: {
        // The two ends are written as a pair even if only one differs, since a section's direction
        // is given by both.
        if (Nodes->Nusel != Nodes->LoadedNusel || Nodes->Kusel != Nodes->LoadedKusel) {
            set("Nusel", Nodes->Nusel);
            set("Kusel", Nodes->Kusel);
        }
        for (int l = 0; l < 2; ++l)
            if (SKMS[l] != LoadedSKMS[l])
                set(l == 0 ? "SKMS_P" : "SKMS_O", SKMS[l]);
        // Only the chosen laying type's values, and only those that changed.
        const int index = ProkladkaCB->currentIndex();
        // The loaded values are kept as text, where an empty string means a null column.
        const QMap<QString, QString> loaded{{QStringLiteral("Veter"), ProklData.Veter},
                                            {QStringLiteral("Glubina"), ProklData.Glubina},
                                            {QStringLiteral("Visota"), ProklData.Visota},
                                            {QStringLiteral("Rasstoyanie"), ProklData.Rasstoyanie},
                                            {QStringLiteral("Shirina"), ProklData.Shirina}};
        for (const auto &[edit, field] : ProklEdits(index)) {
            const double v = EditNumber(edit).value_or(0);
            const QString was = loaded.value(QString::fromLatin1(field));
            // The numbers are compared, not the texts: a loaded "1.5" and a typed "1.50" are the
            // same and nothing is written. A null column counts as different even from 0, so it
            // receives the number shown. Columns the chosen type does not use keep what they had.
            const bool same = !was.isEmpty() && QLocale().toDouble(was) == v;
            if (!same)
                set(field, v);
        }
        const int street = StreetsCBox->property("Tag").toInt();
        // The street is compared with the row itself and has no loaded copy, so SaveOwn has
        // nothing to renew for it.
        if (street != Ds.FieldByName("Street").AsInteger())
            set("Street", street);
        break;
    }
    case TCardData::EdgeInfo: {
        if (ProkladkaCB->currentIndex() != ProklData.ProklIndex)
            set("Prokladka", ProkladkaCB->currentIndex());
        for (int l = 0; l < 2; ++l) {
            const int mater = MaterDiams->MaterialId(l);
            // 0 means that no material is chosen. Over a stored 0 or less this is no change, so
            // the column is not touched just because the card was saved.
            if (mater != LoadedMater[l] && !(mater == 0 && LoadedMater[l] < 1))
                set(l == 0 ? "IdDiamTabP" : "IdDiamTabO", mater);
            const int diam = MaterDiams->Selected(l).Id;
            // The same rule with -1 for no diameter: over a stored null or 0 nothing is written,
            // while clearing a stored 12 writes -1.
            if (diam != LoadedDiam[l] && !(diam == -1 && LoadedDiam[l] < 1))
                set(l == 0 ? "IdDiamP" : "IdDiamO", diam);
        }
        if (const auto prin = ChangedListChoice(PrinCBox, LoadedPrin))
            set("Prin", *prin);
        if (const auto otvet = ChangedListChoice(OtvetCBox, LoadedOtvet))
            set("Otvet", *otvet);
        break;
    }
    case TCardData::Info: {
        // An insulation the book no longer has is kept while the list is untouched.
        QComboBox *boxes[2] = {P_IsolTypeCBox, O_IsolTypeCBox};
        for (int l = 0; l < 2; ++l) {
            QComboBox *b = boxes[l];
            // Positions are compared and not ids, so a box whose stored insulation is gone from
            // the book stands at -1 before and after and is skipped.
            if (b->currentIndex() == LoadedIsolIndex[l])
                continue;
            set(l == 0 ? "P_TipIzol" : "O_TipIzol", b->currentIndex() < 0 || !b->currentData().isValid() ? QVariant(-1) : b->currentData());
        }
        break;
    }
    default:
        break;
    }
    return true;
}

// Work that follows a stored save: tells the server about changed dimensions and renews the loaded
// state, so that the card can stay open and be saved again.
void TPipeDatForm::SaveOwn()
{
    TDiams p = MaterDiams->Selected(0), o = MaterDiams->Selected(1);
    const double dlinaP = EditNumber(DlinaPDBEdit).value_or(0), dlinaO = EditNumber(DlinaODBEdit).value_or(0);
    // Differences up to 0.1 do not count. A length going from 100 to 100.05 sends nothing, one
    // going to 100.2 does. A single value over the limit is enough.
    const bool moved = std::abs(DiamP_old - p.DiamV) > 0.1 || std::abs(DiamO_old - o.DiamV) > 0.1 || std::abs(DlinaP_old - dlinaP) > 0.1
                       || std::abs(DlinaO_old - dlinaO) > 0.1;
    if (moved)
        DM->AppServer(QStringLiteral("UchProkladka"), {IdObject, fId, 0, 5, 0});
    DiamP_old = p.DiamV;
    DiamO_old = o.DiamV;
    DlinaP_old = dlinaP;
    DlinaO_old = dlinaO;
    // The supply line's material is remembered in the program's settings. When none is chosen, the
    // earlier one stays.
    if (MaterDiams->MaterialId(0) > 0)
        ParamSet.Tables.TipTrubu = MaterDiams->MaterialId(0);
    // Without the new baselines a second save would compare with the first load. A material
    // changed from 5 to 7, saved and set back to 5 would look unchanged, and 7 would stay in the
    // row.
    LoadedMater[0] = MaterDiams->MaterialId(0);
    LoadedMater[1] = MaterDiams->MaterialId(1);
    LoadedDiam[0] = p.Id;
    LoadedDiam[1] = o.Id;
    LoadedIsolIndex[0] = P_IsolTypeCBox->currentIndex();
    LoadedIsolIndex[1] = O_IsolTypeCBox->currentIndex();
    LoadedSKMS[0] = SKMS[0];
    LoadedSKMS[1] = SKMS[1];
    LoadedPrin = PrinCBox->currentIndex() >= 0 ? PrinCBox->currentData() : QVariant(-1);
    LoadedOtvet = OtvetCBox->currentIndex() >= 0 ? OtvetCBox->currentData() : QVariant(-1);
    ProklData.ProklIndex = ProkladkaCB->currentIndex();
    // Only the values of the saved type are renewed, as only they were written. The text has the
    // same form as in LoadOwn, so the next comparison in WriteOwn reads it in the same way.
    for (const auto &[edit, field] : ProklEdits(ProklData.ProklIndex)) {
        const QString t = QLocale().toString(EditNumber(edit).value_or(0), 'g', 15);
        const QString f = QString::fromLatin1(field);
        (f == QLatin1String("Veter") ? ProklData.Veter : f == QLatin1String("Glubina") ? ProklData.Glubina
                                       : f == QLatin1String("Visota")   ? ProklData.Visota
                                       : f == QLatin1String("Rasstoyanie") ? ProklData.Rasstoyanie
                                                                           : ProklData.Shirina) = t;
    }
    // The exchanged ends: the element's geometry reversed and stored.
    Nodes->SaveReversal(Element);
}

// Applies the user's rights for the section's contour. The table sets the general state first and
// the lines after it correct single controls, so the corrections must stay below the loop.
void TPipeDatForm::ApplyAccessOwn()
{
    auto level = [this](const char *key) { return GetAccType(QString::fromLatin1(key), IdKontur); };
    // Key -> the controls it rules; their levels by SetAccess (0 disabled, 1 read-only, both grey).
    struct TAccessRow
    {
        const char *Key;
        QList<QWidget *> Controls;
    };
    const TAccessRow table[] = {
        {"Dat_Uch_UselName", {Nodes->NuselEdit, Nodes->KuselEdit, Nodes->ChangeUselNamesBtn, TransitCB}},
        {"Dat_Uch_HydroParams", {DiamPCBox, DiamOCBox, TipMaterPCB, TipMaterOCB, DlinaPDBEdit, DlinaODBEdit, SherPEdit, SherOEdit, DBEdit8,
                                 DBEdit9, DBEdit23, DBEdit24}},
        {"Dat_Uch_DopInfo", {StreetsCBox, StreetBtn, DBEdit16, DBEdit17, DBMemo1, PrinCBox, OtvetCBox, DrenCBox, UchTypeCBox, DateBEdit, DateEEdit}},
        {"Uch_Dat_Reg", {DBEdit13, RasCBox}},
        {"Dat_Uch_Zad", {IsPodCB, IsObrCB}},
        {"Dat_Uch_Prokl", {P_IsolTypeCBox, O_IsolTypeCBox, EditIsolPBtn, DBEdit1, DBEdit2, DBEdit3, DBEdit15, DBEdit5, DBEdit20, DBEdit12,
                           DBEdit18, ProkladkaCB, VisotaEdit, KGlubinaEdit, ShirinaEdit, GlubinaEdit, RastEdit, TempTonEdit, TempPomEdit,
                           RaschetTPBtn}},
    };
    for (const TAccessRow &row : table)
        SetAccess(row.Controls, level(row.Key));
    // The node edits stay readable: their double click shows the contour.
    for (QLineEdit *e : {Nodes->NuselEdit, Nodes->KuselEdit})
        e->setReadOnly(true);
    const int uselName = level("Dat_Uch_UselName");
    // A button cannot be read-only, so it needs the full level; level 1 on the nodes lets the user
    // look but not exchange them.
    Nodes->ChangeUselNamesBtn->setEnabled(uselName >= 2);
    // A combo box has no read-only state as an edit has, so at level 1 the material and diameter
    // lists are disabled.
    if (level("Dat_Uch_HydroParams") == 1)
        for (QComboBox *c : {TipMaterPCB, TipMaterOCB, DiamPCBox, DiamOCBox})
            c->setEnabled(false);
    const bool dopInfo = level("Dat_Uch_DopInfo") >= 2;
    for (QWidget *w : MainPage->findChildren<QToolButton *>())
        if (w->toolTip() == QLatin1String("Редактирование списка"))
            w->setEnabled(dopInfo);
    const int prokl = level("Dat_Uch_Prokl");
    // The heat-loss page is shown only with the right to edit it: a user with level 1 does not see
    // the tab at all.
    PageControl->setTabVisible(PageControl->indexOf(TeploPoteriTS), prokl >= 2);
    DamBtn->setEnabled(level("Dat_Uch_Avar") > 0);
    // Only takes the check box away and does not enable it, so a decision made elsewhere to
    // disable it stands.
    if (!dopInfo)
        NeedCheckCB->setEnabled(false);
}

// Takes the wheel and double clicks from the watched controls before they act on them, and leaves
// the rest to the base class.
bool TPipeDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The parents are walked because the event may arrive at a child of the combo box. An open
    // list is a window of its own, so the test of window() lets it scroll as usual.
    if (Event->type() == QEvent::Wheel && Watched->isWidgetType() && static_cast<QWidget *>(Watched)->window() == this) {
        // The wheel never turns a closed combo box's choice.
        for (QObject *o = Watched; o; o = o->parent())
            if (qobject_cast<QComboBox *>(o))
                return true;
    }
    // The event is swallowed, so the double click opens the calculator without also selecting the
    // text of the edit.
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == DBEdit8 || Watched == DBEdit9)) {
        OpenSKMSCalc(Watched == DBEdit8 ? 0 : 1);
        return true;
    }
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == Nodes->NuselEdit || Watched == Nodes->KuselEdit)) {
        NameEditDblClick();
        return true;
    }
    return TElemCardForm::eventFilter(Watched, Event);
}

// Fills the report from the controls and not from the rows, so the print shows what is on the
// screen, unsaved changes included. The keys are the names of the report's fields. NormSumm takes
// the sum with the coefficients, and an empty date is printed with its mask characters because
// displayText is used.
std::unique_ptr<TReportShablon> TPipeDatForm::Report()
{
    // A box without a choice prints as empty.
    auto combo = [](QComboBox *c) { return c->currentIndex() < 0 ? QString() : c->currentText(); };
    auto state = [](QCheckBox *c) { return c->isChecked() ? QStringLiteral("откр") : QStringLiteral("закр."); };
    const QMap<QString, QString> texts{
        {QStringLiteral("DateMemo"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
        {QStringLiteral("NameMemo"), Nodes->PipeCaption()},
        {QStringLiteral("Street"), StreetsCBox->text()},
        {QStringLiteral("Prin"), combo(PrinCBox)},
        {QStringLiteral("Otvet"), combo(OtvetCBox)},
        {QStringLiteral("DateVvod"), DBEdit16->displayText()},
        {QStringLiteral("DateRem"), DBEdit17->displayText()},
        {QStringLiteral("Rezhim"), combo(UchTypeCBox)},
        {QStringLiteral("MaterNameP"), combo(TipMaterPCB)},
        {QStringLiteral("MaterNameO"), combo(TipMaterOCB)},
        {QStringLiteral("TipDiamLab"), TipDiamsLab->text()},
        {QStringLiteral("DiamP"), combo(DiamPCBox)},
        {QStringLiteral("DiamO"), combo(DiamOCBox)},
        {QStringLiteral("DlinaP"), DlinaPDBEdit->text()},
        {QStringLiteral("DlinaO"), DlinaODBEdit->text()},
        {QStringLiteral("SherP"), SherPEdit->text()},
        {QStringLiteral("SherO"), SherOEdit->text()},
        {QStringLiteral("SKMSP"), DBEdit8->text()},
        {QStringLiteral("SKMSO"), DBEdit9->text()},
        {QStringLiteral("DolP"), DBEdit23->text()},
        {QStringLiteral("DolO"), DBEdit24->text()},
        {QStringLiteral("SostP"), state(IsPodCB)},
        {QStringLiteral("SostO"), state(IsObrCB)},
        {QStringLiteral("Drenazh"), combo(DrenCBox)},
        {QStringLiteral("ProklType"), combo(ProkladkaCB)},
        {QStringLiteral("StepenP"), DBEdit3->text()},
        {QStringLiteral("StepenO"), DBEdit15->text()},
        {QStringLiteral("KoefArmP"), DBEdit5->text()},
        {QStringLiteral("KoefArmO"), DBEdit20->text()},
        {QStringLiteral("TolIzolP"), DBEdit1->text()},
        {QStringLiteral("TolIzolO"), DBEdit2->text()},
        {QStringLiteral("TempTeploP"), PodTempEdit->text()},
        {QStringLiteral("TempTeploO"), ObrTempEdit->text()},
        {QStringLiteral("TipIzolP"), combo(P_IsolTypeCBox)},
        {QStringLiteral("TipIzolO"), combo(O_IsolTypeCBox)},
        {QStringLiteral("NormTPP"), NormPoteriPEdit->text()},
        {QStringLiteral("NormTPO"), NormPoteriOEdit->text()},
        {QStringLiteral("KoefP"), DBEdit12->text()},
        {QStringLiteral("KoefO"), DBEdit18->text()},
        {QStringLiteral("NormWKoefP"), NormPoteriKP->text()},
        {QStringLiteral("NormWKoefO"), NormPoteriKO->text()},
        {QStringLiteral("NormSumm"), NormKEdit->text()},
        {QStringLiteral("RasTPP"), PoteriPK->text()},
        {QStringLiteral("RasTPO"), PoteriOK->text()},
        {QStringLiteral("RasTPSumm"), PoteriK->text()},
        {QStringLiteral("DopInfoMemo"), DBMemo1->toPlainText()}};
    return CardReport(QStringLiteral("TPipeDatForm"), QStringLiteral("Паспортные данные трубопровода"), texts,
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TPipeDatForm::PrintBtnClick()
{
    // The report lives only until the end of this statement, so Preview must be done with it when
    // it returns.
    Report()->Preview();
}

// Makes the card reachable in two ways: by its window name and as the passport of the pipe type.
// Call it before a pipe's card is first asked for.
void InstallPipeCard()
{
    auto make = [](QWidget *Owner) -> TVLPassport * { return new TPipeDatForm(Owner); };
    RegisterCardWindow(QStringLiteral("TPipeDatForm"), make);
    ObjTypes()[obTruba].PassportClass = [](QWidget *Owner) -> TVLPassport * { return new TPipeDatForm(Owner); };
}
