/*
 * Builds the pumping station's card on top of TElemCardForm and ties its controls to the Schema
 * and System data. The constructor creates and binds the controls; LoadOwn, SaveLinked and
 * ApplyAccessOwn add this card's part to loading, saving and access. AccNas, set in
 * ApplyAccessOwn, decides whether the head-change tick may open or close other fields. The chart
 * window gets the card's ids and then lives on its own, while the printout is filled from the
 * texts now in the controls.
 */
#include "cards/heat/PNSDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/SchemInCalcSwitch.h"
#include "cards/heat/NasosGraphic.h"
#include "model/SchemObjects.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

TPNSDatForm::TPNSDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TPNSDatForm"));
    ObjType = obPNS;
    setWindowTitle(QStringLiteral("Паспорт: Подкачивающая насосная станция"));
    resize(440, 600);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    PageControl->setTabText(PageControl->indexOf(UtochnenieTS), QStringLiteral("Уточнения"));
    const QString cap = ObjTypes()[obPNS].Cap;
    Options.NotFoundSchemaText = QStringLiteral("Не удалось найти данные по \"%1\" (Схема)").arg(cap);
    Options.NotFoundInfoText = QStringLiteral("Не удалось найти данные по \"%1\" (Инфо)").arg(cap);
    Options.NotFoundSystemText = Options.NotFoundInfoText;
    Options.Messages = TCardMessageSet::C;
    Options.SystemRow = true;
    // Both sets are listed because the card edits both: Geo is bound to Schema, the other fields
    // bound here to System.
    Options.ApplyOrder = {TCardData::Schema, TCardData::System};
    Options.HasAddress = true;

    // Kind decides both the input filter and the binding. Only Integer gets the digits filter; any
    // other kind passed here is treated as a decimal number.
    auto edit = [this](const char *Name, const QString &Caption, TCardData Data, const char *Field, TCardFieldKind Kind) {
        auto *e = new QLineEdit(MainPage);
        e->setObjectName(QString::fromLatin1(Name));
        if (Kind == TCardFieldKind::Integer)
            DigitsField(e);
        else
            FloatField(e);
        Bind(e, Data, QString::fromLatin1(Field), Kind, Caption);
        return e;
    };
    // Each item carries its position as data, so "из обратной в подающую" has 2. Inserting or
    // reordering texts would renumber the items after them.
    auto list = [this](const QStringList &Items) {
        auto *c = new QComboBox(MainPage);
        for (int i = 0; i < Items.size(); ++i)
            c->addItem(Items[i], i);
        return c;
    };
    DBEdit4 = edit("DBEdit4", QStringLiteral("Геодезия, м"), TCardData::Schema, "Geo", TCardFieldKind::Float);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), DBEdit4);
    DBEdit1 = edit("DBEdit1", QStringLiteral("Напор на холостом ходу, м"), TCardData::System, "Napor", TCardFieldKind::Float);
    MainLayout->addRow(QStringLiteral("Напор на холостом ходу, м"), DBEdit1);
    const QString sopr = QStringLiteral("Сопротивление рабочего колеса, м*ч²/т²");
    DBEdit2 = edit("DBEdit2", sopr, TCardData::System, "Sopr", TCardFieldKind::Float);
    MainLayout->addRow(sopr, DBEdit2);
    DBEdit6 = edit("DBEdit6", QStringLiteral("Номинальный расход, т/ч"), TCardData::System, "MaxRashod", TCardFieldKind::Float);
    MainLayout->addRow(QStringLiteral("Номинальный расход, т/ч"), DBEdit6);
    MestoCBox = list({QStringLiteral("на подающей"), QStringLiteral("на обратной"), QStringLiteral("из обратной в подающую")});
    MestoCBox->setObjectName(QStringLiteral("MestoCBox"));
    MainLayout->addRow(QStringLiteral("Установлен"), MestoCBox);
    Bind(MestoCBox, TCardData::System, QStringLiteral("Mesto"), TCardFieldKind::List, QStringLiteral("Установлен"));
    SchemCBox = list({QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")});
    SchemCBox->setObjectName(QStringLiteral("SchemCBox"));
    MainLayout->addRow(QStringLiteral("Схема включения"), SchemCBox);
    Bind(SchemCBox, TCardData::System, QStringLiteral("Schem"), TCardFieldKind::List, QStringLiteral("Схема включения"));
    DBEdit5 = edit("DBEdit5", QStringLiteral("Количество насосов"), TCardData::System, "Kol", TCardFieldKind::Integer);
    MainLayout->addRow(QStringLiteral("Количество насосов"), DBEdit5);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Изменение приходящего напора, м"), MainPage);
    Bind(DBCheckBox1, TCardData::System, QStringLiteral("IsDopNapor"), TCardFieldKind::Check, DBCheckBox1->text());
    // The edit has no label of its own in the row, so it is bound under the caption of the check
    // box beside it.
    DBEdit3 = edit("DBEdit3", DBCheckBox1->text(), TCardData::System, "DopNapor", TCardFieldKind::Float);
    auto *headRow = new QWidget(MainPage);
    auto *h = new QHBoxLayout(headRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(DBCheckBox1);
    h->addWidget(DBEdit3);
    MainLayout->addRow(headRow);
    DBCheckBox2 = new QCheckBox(QStringLiteral("Догревать температуру в подающей магистрали"), MainPage);
    Bind(DBCheckBox2, TCardData::System, QStringLiteral("IsDogrev"), TCardFieldKind::Check, DBCheckBox2->text());
    MainLayout->addRow(DBCheckBox2);
    HasRegulCB = new QCheckBox(QStringLiteral("Регулятор давления"), MainPage);
    Bind(HasRegulCB, TCardData::System, QStringLiteral("HasRegul"), TCardFieldKind::Check, HasRegulCB->text());
    MainLayout->addRow(HasRegulCB);
    RegPanel = new QWidget(MainPage);
    RegPanel->setObjectName(QStringLiteral("RegPanel"));
    auto *reg = new QFormLayout(RegPanel);
    reg->setContentsMargins(16, 0, 0, 0);
    DBEdit7 = edit("DBEdit7", QStringLiteral("Напор, м"), TCardData::System, "RegNapor", TCardFieldKind::Float);
    // The edit helper creates fields on MainPage; this one moves to RegPanel so that hiding or
    // disabling the panel covers it too.
    DBEdit7->setParent(RegPanel);
    reg->addRow(QStringLiteral("Напор, м"), DBEdit7);
    DBCheckBox4 = new QCheckBox(QStringLiteral("До себя"), RegPanel);
    Bind(DBCheckBox4, TCardData::System, QStringLiteral("RegBefore"), TCardFieldKind::Check, DBCheckBox4->text());
    reg->addRow(DBCheckBox4);
    MainLayout->addRow(RegPanel);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    Bind(DBMemo1, TCardData::System, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    // Owned by the card and deleted in its destructor; only its Box goes into the layout.
    SchemInRaschet = new TSchemInCalcSwitch(MainPage);
    SchemInRaschet->Box->setToolTip(QStringLiteral("Учитывать схему камеры в расчетах"));
    MainLayout->addRow(SchemInRaschet->Box);
    // toggled also fires when code changes the tick, so a value set during loading updates the
    // dependent controls just as a click does. It stays silent when the tick does not change.
    connect(HasRegulCB, &QCheckBox::toggled, this, [this] { HasRegulCBClick(); });
    connect(DBCheckBox1, &QCheckBox::toggled, this, [this] { DBCheckBox1Click(); });

    ElemSchemBtn = new QToolButton(this);
    ElemSchemBtn->setObjectName(QStringLiteral("ElemSchemBtn"));
    ElemSchemBtn->setText(QStringLiteral("Схема"));
    ElemSchemBtn->setToolTip(QStringLiteral("Открыть внутреннюю схему элемента"));
    ChartBtn = new QToolButton(this);
    ChartBtn->setObjectName(QStringLiteral("ChartBtn"));
    ChartBtn->setText(QStringLiteral("Характеристика"));
    ChartBtn->setToolTip(QStringLiteral("Построить характеристику насосной группы на основании внутренней схемы"));
    // Places both buttons right behind ShowBtn: with ShowBtn at position 3, ElemSchemBtn lands at
    // 4 and ChartBtn at 5. The second indexOf has to come after the first insertion.
    if (auto *strip = qobject_cast<QBoxLayout *>(ShowBtn->parentWidget() ? ShowBtn->parentWidget()->layout() : nullptr)) {
        strip->insertWidget(strip->indexOf(ShowBtn) + 1, ElemSchemBtn);
        strip->insertWidget(strip->indexOf(ElemSchemBtn) + 1, ChartBtn);
    }
    connect(ElemSchemBtn, &QToolButton::clicked, this, [this] { ElemSchemBtnClick(); });
    connect(ChartBtn, &QToolButton::clicked, this, [this] { ChartBtnClick(); });
}

TPNSDatForm::~TPNSDatForm()
{
    // This body runs before the base destructors take down the child widgets, so MainPage still
    // exists when the switch is deleted.
    delete SchemInRaschet;
}

void TPNSDatForm::HasRegulCBClick()
{
    RegPanel->setVisible(HasRegulCB->isChecked());
}

void TPNSDatForm::DBCheckBox1Click()
{
    // Below level 2 the access set by ApplyAccessOwn must stand, or a tick changed by loading
    // would reopen fields. Before the access step AccNas is 0, so the handler does nothing then
    // either.
    if (AccNas != 2)
        return;
    const bool fixed = DBCheckBox1->isChecked();
    // Level 2 opens and level 1 closes. When ticked, DBEdit3 gets 2 while DBEdit5 and SchemCBox
    // get 1; when unticked, the levels swap, so the two ways of describing the head are never open
    // together.
    SetAccess({DBEdit3}, fixed ? 2 : 1);
    DBEdit3->setEnabled(fixed);
    SetAccess({DBEdit5, SchemCBox}, fixed ? 1 : 2);
    DBEdit5->setEnabled(!fixed);
    SchemCBox->setEnabled(!fixed);
}

void TPNSDatForm::LoadOwn()
{
    // Called directly because toggled does not fire when the loaded tick equals the one already
    // shown, and the panel would then keep its earlier visibility.
    HasRegulCBClick();
    // isHidden tells whether the box itself was hidden, as ApplyAccessOwn does below scheme level
    // 2. isVisible would not do: it is also false while the card is not yet on screen or another
    // tab is in front.
    if (!SchemInRaschet->Box->isHidden())
        SchemInRaschet->Load(fId, IdObject, IdNetwork);
}

bool TPNSDatForm::SaveLinked()
{
    // Takes the same three ids as the Load call, and the switch's own result becomes the result of
    // this step.
    return SchemInRaschet->Save(fId, IdObject, IdNetwork);
}

// Applies four separate rights: name and address, additional information with the dates, technical
// data, and the internal scheme. The order matters for the technical part: AccNas and the group's
// access come first, then DBCheckBox1Click narrows DBEdit3, DBEdit5 and SchemCBox according to the
// tick.
void TPNSDatForm::ApplyAccessOwn()
{
    const auto level = [this](const char *Key) { return GetAccType(QString::fromLatin1(Key), IdKontur); };
    SetAccess({NameEdit, AddressEdit, AddressBtn, DelAddressSB}, level("Dat_PNS_Cap"));
    SetAccess({DBMemo1, DateBEdit, DateEEdit}, level("Dat_PNS_DopInfo"));
    AccNas = level("Dat_PNS_Tehn");
    SetAccess({DBEdit4, DBEdit1, DBEdit2, DBEdit5, DBEdit3, DBEdit6, SchemCBox, MestoCBox, DBCheckBox1, DBCheckBox2, HasRegulCB}, AccNas);
    // The regulator's two fields are not in the group above. Below level 2 they get level 1, and
    // the disabled panel blocks them as well.
    if (AccNas < 2)
        SetAccess({DBEdit7, DBCheckBox4}, 1);
    RegPanel->setEnabled(AccNas >= 2);
    // Must stay after the SetAccess for the whole group, which would otherwise open both the head
    // change and the pump fields at level 2.
    DBCheckBox1Click();
    const int schem = level("Dat_PNS_Schem");
    // At scheme level 0 the scheme button is disabled and the chart button hidden; level 1 makes
    // both usable; from level 2 the calculation switch appears too.
    SchemInRaschet->Box->setVisible(schem > 1);
    ElemSchemBtn->setEnabled(schem > 0);
    ChartBtn->setVisible(schem > 0);
}

void TPNSDatForm::ChartBtnClick()
{
    // Created without an owner, so the chart does not depend on the card and frees itself when
    // closed. Each click opens another one.
    auto *chart = new TNasosGraphicForm(nullptr);
    // The ids must be in place before show(), because the chart reads the station's state on its
    // first show.
    chart->Id = fId;
    chart->IdObject = IdObject;
    chart->show();
}

void TPNSDatForm::ElemSchemBtnClick()
{
    if (Element)
        Element->OpenSchem();
}

// Reads the controls and not the stored data, so edits that are not saved yet appear in the
// printout.
QMap<QString, QString> TPNSDatForm::PrintTexts() const
{
    const QString no = QStringLiteral("Нет");
    // The keys are the names of the objects in the report template, so a renamed key no longer
    // reaches its object. The head change is printed only while ticked: "12" in DBEdit3 with the
    // box unticked prints "Нет".
    return {
        {QStringLiteral("Address"), AddressEdit->text()},
        {QStringLiteral("NameMemo"), NameEdit->text()},
        {QStringLiteral("GeoMemo"), DBEdit4->text()},
        {QStringLiteral("NaporMemo"), DBEdit1->text()},
        {QStringLiteral("SoprMemo"), DBEdit2->text()},
        {QStringLiteral("MaxRashodMemo"), DBEdit6->text()},
        {QStringLiteral("NasosValueMemo"), DBEdit5->text()},
        {QStringLiteral("SchemMemo"), SchemCBox->currentText()},
        {QStringLiteral("SetupMemo"), MestoCBox->currentText()},
        {QStringLiteral("IzmNaporMemo"), DBCheckBox1->isChecked() ? DBEdit3->text() : no},
        {QStringLiteral("DogrevMemo"), DBCheckBox2->isChecked() ? QStringLiteral("Да") : no},
        {QStringLiteral("DopInfoMemo"), DBMemo1->toPlainText()},
    };
}

std::unique_ptr<TReportShablon> TPNSDatForm::Report()
{
    return CardReport(objectName(), QStringLiteral("Паспортные данные ПНС"), PrintTexts(),
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TPNSDatForm::PrintBtnClick()
{
    // The temporary report lives until the end of this statement, so it exists for the whole
    // Preview call and is freed right after it.
    Report()->Preview();
}
