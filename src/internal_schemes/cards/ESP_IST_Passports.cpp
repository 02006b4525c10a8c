/*
 * Supplies the cards of heat source equipment: a common two-tab form and the boiler, heat
 * exchanger, sensor, tank and universal cards built on it. The base constructor moves the main
 * panel into the first tab and fills the second; the derived constructors then add rows with
 * AddEdit, AddList and AddMarka, which create a control and bind it to its column in one step. The
 * boiler's two powers take another path, since they are shown in the unit chosen in the settings:
 * LoadOwn multiplies by the factor, CheckOwn divides by it, and WriteOwn stores the result.
 */
#include "internal_schemes/cards/ESP_IST_Passports.h"
#include "internal_schemes/cards/ElRefList.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFields.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The sensor's scale: red, yellow, green, yellow, red bands under the four limit edits.
class TDatchikScaleWidget : public QWidget
{
public:
    explicit TDatchikScaleWidget(QWidget *Parent) : QWidget(Parent) { setMinimumHeight(16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor bands[] = {Qt::red, Qt::yellow, Qt::green, Qt::yellow, Qt::red};
        const int n = 5;
        for (int i = 0; i < n; ++i) {
            // Each edge is computed from the full width, so neighbouring bands share an edge and
            // the rounding leaves no gap: a width of 102 gives the edges 0, 20, 40, 61, 81 and
            // 102.
            const int x0 = width() * i / n, x1 = width() * (i + 1) / n;
            p.fillRect(QRect(x0, 0, x1 - x0, height()), bands[i]);
        }
        p.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom lines just outside the given rectangle, so it
        // is made one pixel smaller to keep the frame inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Reduces the setting to the two indexes used for both the unit's name and its factor: 1 stays 1,
// and any other value becomes 0. Caption and number thus always come from the same entry.
int PowerSetting()
{
    const int e = ParamSet.Tables.EdIzm;
    return e == 1 ? 1 : 0;
}

} // namespace

QString IstokPowerUnit()
{
    return EdIzmCaps(PowerSetting());
}

// Leads from the stored value to the shown one: multiply to show, divide to store. The setting is
// read at each call, not kept.
double IstokPowerFactor()
{
    return EdIzmKoefs(PowerSetting());
}

// Defined where TElRefList is a complete type, as deleting the owned Otvet requires.
TESP_IST_TabbedForm::~TESP_IST_TabbedForm() = default;

TESP_IST_TabbedForm::TESP_IST_TabbedForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode, const QString &Caption)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(Caption);
    CheckApostrophe = false;
    OkBtn->setToolTip(QStringLiteral("Зафиксировать изменения"));
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения"));
    Tabs = new QTabWidget(this);
    // Taking the panel out of the layout does not delete it. addTab below gives it its new parent,
    // and MainSheet is the same widget as MainPanel, so rows that derived cards add to MainLayout
    // appear in the first tab.
    RootLayout->removeWidget(MainPanel);
    RootLayout->insertWidget(0, Tabs);
    MainSheet = MainPanel;
    Tabs->addTab(MainSheet, QStringLiteral("Основное"));
    OtherSheet = new QWidget(Tabs);
    auto *other = new QFormLayout(OtherSheet);
    DBEdit1 = new QLineEdit(OtherSheet);
    other->addRow(QStringLiteral("Заводской номер"), DBEdit1);
    Otvet = std::make_unique<TElRefList>(OtherSheet, other, QStringLiteral("Ответственный:"), QStringLiteral("TOtvetForm"),
                                         QStringLiteral("Otvet"), 111);
    DBEdit4 = new QLineEdit(OtherSheet);
    DBEdit5 = new QLineEdit(OtherSheet);
    CardDateEdit(DBEdit4);
    CardDateEdit(DBEdit5);
    other->addRow(QStringLiteral("Дата установки"), DBEdit4);
    other->addRow(QStringLiteral("Дата посл. ремонта"), DBEdit5);
    // The note moves from the panel under the tabs into this tab.
    DopInfoMemo->setParent(OtherSheet);
    other->addRow(QStringLiteral("Дополнительная информация"), DopInfoMemo);
    DBMemo1 = new QPlainTextEdit(OtherSheet);
    DBMemo1->setMaximumHeight(80);
    other->addRow(QStringLiteral("Причина и характер ремонта"), DBMemo1);
    // Its note now lives in the second tab, so the panel would only take up room under the tabs.
    DopParamsPanel->hide();
    Tabs->addTab(OtherSheet, QStringLiteral("Дополнительно"));
    // Disabling the page disables everything on it, including the note moved there.
    OtherSheet->setEnabled(!ViewMode);
    // AddPart gets a plain pointer; ownership stays with Otvet.
    AddPart(Otvet.get());
    Bind(DBEdit1, false, QStringLiteral("ZavNumber"), TCardFieldKind::Text, QStringLiteral("Заводской номер"));
    Bind(DBEdit4, false, QStringLiteral("Data"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit5, false, QStringLiteral("DataRem"), TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    Bind(DBMemo1, false, QStringLiteral("RemInfo"), TCardFieldKind::Text, QStringLiteral("Причина и характер ремонта"));
    // Stays null on a card that does not call AddMarka. The base constructor runs before the
    // derived one, so this cannot overwrite an edit made there.
    MarkaEdit = nullptr;
}

// Adds a row at the end of the main tab, so the order of calls is the order on the card. The kind
// chooses the input rule as well as the binding; Text gets no rule. The label serves both the row
// and the binding.
QLineEdit *TESP_IST_TabbedForm::AddEdit(const QString &Label, const QString &Field, TCardFieldKind Kind)
{
    auto *e = new QLineEdit(MainPanel);
    if (Kind == TCardFieldKind::Float)
        MakeFloatField(e);
    else if (Kind == TCardFieldKind::Integer)
        MakeDigitsField(e);
    else if (Kind == TCardFieldKind::Date)
        CardDateEdit(e);
    MainLayout->addRow(Label, e);
    Bind(e, false, Field, Kind, Label);
    return e;
}

// The item's index is its stored code: of three items the last is stored as 2. Reordering the list
// or inserting in the middle would change what existing rows mean.
QComboBox *TESP_IST_TabbedForm::AddList(const QString &Label, const QString &Field, const QStringList &Items)
{
    auto *c = new QComboBox(MainPanel);
    for (int i = 0; i < Items.size(); ++i)
        c->addItem(Items[i], i);
    MainLayout->addRow(Label, c);
    Bind(c, false, Field, TCardFieldKind::List, Label);
    return c;
}

// The call's place in a derived constructor decides the row: last on the boiler card, first on the
// tank card.
void TESP_IST_TabbedForm::AddMarka()
{
    MarkaEdit = AddEdit(QStringLiteral("Марка"), QStringLiteral("Marka"), TCardFieldKind::Text);
}

TESP_IST_KotelForm::TESP_IST_KotelForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TESP_IST_TabbedForm(Owner, AParent, _ViewMode, QStringLiteral("Паспорт - Котел"))
{
    KotTipCB = AddList(QStringLiteral("Тип"), QStringLiteral("Tip"), {QStringLiteral("???"), QStringLiteral("водогрейный"), QStringLiteral("паровой")});
    SoprDB = AddEdit(QStringLiteral("Сопротивление, м"), QStringLiteral("Sopr"), TCardFieldKind::Float);
    RashodEdit = AddEdit(QStringLiteral("Максимальный расход, т/ч"), QStringLiteral("Rashod_R"), TCardFieldKind::Float);
    // The powers go through the unit: written by the card's own steps.
    PowerLabel = new QLabel(MainPanel);
    NomPowerLabel = new QLabel(MainPanel);
    PowerEdit = new QLineEdit(MainPanel);
    NomPowerEdit = new QLineEdit(MainPanel);
    MakeFloatField(PowerEdit);
    MakeFloatField(NomPowerEdit);
    MainLayout->addRow(PowerLabel, PowerEdit);
    MainLayout->addRow(NomPowerLabel, NomPowerEdit);
    // The flag stands in place of the row's label; flag and limit are bound to separate columns.
    UseSetRashodCB = new QCheckBox(QStringLiteral("Ограничивать расход, т/ч"), MainPanel);
    SetRashodEdit = new QLineEdit(QStringLiteral("0"), MainPanel);
    MakeFloatField(SetRashodEdit);
    MainLayout->addRow(UseSetRashodCB, SetRashodEdit);
    Bind(UseSetRashodCB, false, QStringLiteral("UseSetRashod"), TCardFieldKind::Check, QStringLiteral("Ограничивать расход, т/ч"));
    Bind(SetRashodEdit, false, QStringLiteral("SetRashod"), TCardFieldKind::Float, QStringLiteral("Ограничивать расход, т/ч"));
    StanNomDB = AddEdit(QStringLiteral("Станционный номер"), QStringLiteral("StanNumber"), TCardFieldKind::Text);
    RegNomDB = AddEdit(QStringLiteral("Регистрационный №"), QStringLiteral("RegNumber"), TCardFieldKind::Text);
    IzgDateEdit = AddEdit(QStringLiteral("Дата изготовления"), QStringLiteral("DataIzg"), TCardFieldKind::Date);
    AddMarka();
}

// The captions are set here and not in the constructor, so that the unit's name and the factor
// applied to the numbers are read together at each load.
void TESP_IST_KotelForm::LoadOwn(TClientDataSet &Kind)
{
    const QString unit = IstokPowerUnit();
    const double factor = IstokPowerFactor();
    PowerLabel->setText(QStringLiteral("Факт. мощность, ") + unit);
    NomPowerLabel->setText(QStringLiteral("Номинальная мощность, ") + unit);
    // A missing column or a null shows as an empty edit, not as zero. Otherwise the stored number
    // is multiplied and written in the user's locale: 2 stored with a factor of 1.5 would show as
    // 3.
    auto shown = [&](const char16_t *name) {
        const TField *f = Kind.FindField(name);
        return !f || f->IsNull() ? QString() : QLocale().toString(f->AsFloat() * factor);
    };
    PowerEdit->setText(shown(u"Power"));
    NomPowerEdit->setText(shown(u"NomPower"));
    // The shown texts are the baseline for detecting a change. Comparing texts matters, because
    // toString keeps six significant digits by default, and converting an untouched text back
    // would store a rounded power.
    fLoadedPower = PowerEdit->text();
    fLoadedNomPower = NomPowerEdit->text();
}

bool TESP_IST_KotelForm::CheckOwn()
{
    // Each changed power converted before anything is asked: a text that is no number is named.
    struct
    {
        QLineEdit *edit;
        const QString &loaded;
        const char *label;
        // A reference, so the loop below sets fPower and fNomPower themselves, where WriteOwn
        // picks them up.
        double &value;
    } powers[] = {{PowerEdit, fLoadedPower, "Факт. мощность", fPower}, {NomPowerEdit, fLoadedNomPower, "Номинальная мощность", fNomPower}};
    for (auto &p : powers) {
        if (p.edit->text() == p.loaded)
            continue;
        // A temporary field description lets these unbound edits go through the general conversion
        // CardFieldValue, with a label to name them by.
        TCardField f;
        f.Control = p.edit;
        f.Kind = TCardFieldKind::Float;
        f.Label = QString::fromUtf8(p.label);
        QVariant v;
        if (!CardFieldValue(f, v))
            return false;
        // Undoes the factor applied at the load: 3 typed with a factor of 1.5 gives 2. An emptied
        // edit becomes NaN, the mark by which WriteOwn knows to clear the column.
        p.value = v.isNull() ? qQNaN() : v.toDouble() / IstokPowerFactor();
    }
    return true;
}

// Relies on CheckOwn having run on the same texts, since it takes the converted values from fPower
// and fNomPower and does not parse anything. Both use the same test for a change, so a value is
// written only if it was converted.
void TESP_IST_KotelForm::WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit)
{
    const struct
    {
        QLineEdit *edit;
        const QString &loaded;
        const char16_t *field;
        double value;
    } powers[] = {{PowerEdit, fLoadedPower, u"Power", fPower}, {NomPowerEdit, fLoadedNomPower, u"NomPower", fNomPower}};
    for (const auto &p : powers) {
        if (p.edit->text() == p.loaded)
            continue;
        Edit();
        // NaN is not equal even to itself, so it needs qIsNaN; a comparison with == would never
        // find it and would store it as a number.
        if (qIsNaN(p.value))
            Kind.FieldByName(p.field).Clear();
        else
            Kind.FieldByName(p.field).SetAsFloat(p.value);
    }
}

// After a save the current texts become the baseline, so the next save skips powers not edited
// since.
void TESP_IST_KotelForm::SavedOwn()
{
    fLoadedPower = PowerEdit->text();
    fLoadedNomPower = NomPowerEdit->text();
}

TESP_IST_TeploobmenForm::TESP_IST_TeploobmenForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TESP_IST_TabbedForm(Owner, AParent, _ViewMode, QStringLiteral("Паспорт - Теплообменник"))
{
    DBEdit10 = AddEdit(QStringLiteral("Количество секций"), QStringLiteral("KolSek"), TCardFieldKind::Integer);
    DBEdit9 = AddEdit(QStringLiteral("Наружный диаметр секции, мм"), QStringLiteral("DiamSekNaruzh"), TCardFieldKind::Float);
    DBEdit8 = AddEdit(QStringLiteral("Длина секции, м"), QStringLiteral("DlinaSek"), TCardFieldKind::Float);
    DBEdit7 = AddEdit(QStringLiteral("Количество трубок в секции"), QStringLiteral("KolTrub"), TCardFieldKind::Integer);
    DBEdit6 = AddEdit(QStringLiteral("Количество заглушенных трубок"), QStringLiteral("KolZaglush"), TCardFieldKind::Integer);
    DBEdit3 = AddEdit(QStringLiteral("Дата установки посл. заглушки"), QStringLiteral("DataZaglush"), TCardFieldKind::Date);
    DBEdit2 = AddEdit(QStringLiteral("Масса секции без воды, кг"), QStringLiteral("MassaSek"), TCardFieldKind::Float);
    AddMarka();
}

TESP_IST_DatchikForm::TESP_IST_DatchikForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TESP_IST_TabbedForm(Owner, AParent, _ViewMode, QStringLiteral("Паспорт - Датчик"))
{
    TypeCBox = AddList(QStringLiteral("Тип прибора"), QStringLiteral("Tip"),
                       {QStringLiteral("???"), QStringLiteral("Манометр"), QStringLiteral("Термометр"), QStringLiteral("Расходомер"),
                        QStringLiteral("Теплосчетчик")});
    auto *limits = new QWidget(MainPanel);
    auto *grid = new QGridLayout(limits);
    grid->setContentsMargins(0, 0, 0, 0);
    struct
    {
        // A reference to the member pointer: the loop both creates the edit and fills the member.
        QLineEdit *&edit;
        const char *field;
        const char *label;
    } edits[] = {{DBEdit6, "Zona2Min", "Нижняя граница предупреждения"},
                 {DBEdit9, "Zona1Min", "Нижняя граница нормы"},
                 {DBEdit10, "Zona1Max", "Верхняя граница нормы"},
                 {DBEdit11, "Zona2Max", "Верхняя граница предупреждения"}};
    int col = 0;
    for (auto &e : edits) {
        e.edit = new QLineEdit(limits);
        MakeFloatField(e.edit);
        // The edits have no captions of their own, so the tooltip is what tells the four limits
        // apart.
        e.edit->setToolTip(QString::fromUtf8(e.label));
        grid->addWidget(e.edit, 0, col++);
        Bind(e.edit, false, QString::fromLatin1(e.field), TCardFieldKind::Float, QString::fromUtf8(e.label));
    }
    Scale = new TDatchikScaleWidget(limits);
    // Spans the four columns of the edits. The bands are of equal width and do not follow the
    // typed limits.
    grid->addWidget(Scale, 1, 0, 1, 4);
    MainLayout->addRow(QStringLiteral("Пределы"), limits);
    AddMarka();
}

TESP_IST_BakForm::TESP_IST_BakForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TESP_IST_TabbedForm(Owner, AParent, _ViewMode, QStringLiteral("Паспорт элемента"))
{
    AddMarka();
    NaporEdit = AddEdit(QStringLiteral("Напор (высота размещения), м"), QStringLiteral("Napor"), TCardFieldKind::Float);
    VolumeEdit = AddEdit(QStringLiteral("Объем, м3"), QStringLiteral("Volume"), TCardFieldKind::Float);
    MaterialEdit = AddEdit(QStringLiteral("Материал"), QStringLiteral("Material"), TCardFieldKind::Text);
}

// Adds just the one row to what the tabbed form already offers.
TIstok_UniForm::TIstok_UniForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TESP_IST_TabbedForm(Owner, AParent, _ViewMode, QStringLiteral("Паспорт элемента"))
{
    AddMarka();
}
