#include "internal_schemes/cards/EL_Passports.h"
#include "cards/common/ElemCardForm.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kElPrinBook = QStringLiteral("TPrinForm");

QLineEdit *ElTextRow(TGostBasePassportForm &Card, const char *Label)
{
    auto *e = new QLineEdit(Card.MainPanel);
    Card.MainLayout->addRow(QString::fromUtf8(Label), e);
    return e;
}

QLineEdit *ElNumberRow(TGostBasePassportForm &Card, const char *Label)
{
    QLineEdit *e = ElTextRow(Card, Label);
    MakeFloatField(e);
    return e;
}

QLineEdit *ElDateRow(TGostBasePassportForm &Card, const char *Label)
{
    QLineEdit *e = ElTextRow(Card, Label);
    CardDateEdit(e);
    return e;
}

QPlainTextEdit *ElMemoRow(TGostBasePassportForm &Card, const char *Label)
{
    auto *m = new QPlainTextEdit(Card.MainPanel);
    m->setMaximumHeight(80);
    Card.MainLayout->addRow(QString::fromUtf8(Label), m);
    return m;
}

std::unique_ptr<TElRefList> ElListRow(TGostBasePassportForm &Card, const char *Label, const QString &Book, const char *Field)
{
    auto l = std::make_unique<TElRefList>(Card.MainPanel, Card.MainLayout, QString::fromUtf8(Label), Book, QString::fromLatin1(Field));
    Card.AddPart(l.get());
    return l;
}

} // namespace

void SetUpElectricCard(TGostBasePassportForm &Card, const QString &Caption)
{
    Card.setWindowTitle(Caption);
    Card.ApplyBtn->setText(QStringLiteral("Применить"));
    Card.ApostropheText = QStringLiteral("Недопустимый символ (апостроф) в тексте!");
    Card.DopParamsPanel->setVisible(false);
}

// --- fuse ------------------------------------------------------------------------------------

TEl_Predohranitel_PasspForm::TEl_Predohranitel_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Предохранитель"));
    DBEdit1 = ElTextRow(*this, "Марка");
    DBEdit2 = ElNumberRow(*this, "Uн");
    DBEdit3 = ElNumberRow(*this, "Iн");
    DBEdit4 = ElDateRow(*this, "Дата установки");
    Prin = ElListRow(*this, "Принадлежность", kElPrinBook, "Prin");
    DBMemo1 = ElMemoRow(*this, "Примечание");
    Bind(DBEdit1, false, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit2, false, QStringLiteral("Unom"), TCardFieldKind::Float, QStringLiteral("Uн"));
    Bind(DBEdit3, false, QStringLiteral("Inom"), TCardFieldKind::Float, QStringLiteral("Iн"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- current transformer ---------------------------------------------------------------------

TEl_TransfI_PasspForm::TEl_TransfI_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Трансформатор тока"));
    DBEdit1 = ElTextRow(*this, "Марка");
    DBEdit2 = ElNumberRow(*this, "Iвн, A");
    DBEdit5 = ElNumberRow(*this, "Iнн, A");
    DBEdit3 = ElNumberRow(*this, "Uн, кВ");
    DBEdit4 = ElDateRow(*this, "Дата установки");
    DBEdit6 = ElDateRow(*this, "Дата поверки");
    DBEdit7 = ElDateRow(*this, "Дата следующей поверки");
    DBEdit8 = ElTextRow(*this, "Исполнитель");
    Prin = ElListRow(*this, "Принадлежность", kElPrinBook, "Prin");
    DBMemo1 = ElMemoRow(*this, "Примечание");
    Bind(DBEdit1, false, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit2, false, QStringLiteral("Ivnom"), TCardFieldKind::Float, QStringLiteral("Iвн, A"));
    Bind(DBEdit5, false, QStringLiteral("Innom"), TCardFieldKind::Float, QStringLiteral("Iнн, A"));
    Bind(DBEdit3, false, QStringLiteral("Unom"), TCardFieldKind::Float, QStringLiteral("Uн, кВ"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit6, false, QStringLiteral("DatePoverka"), TCardFieldKind::Date, QStringLiteral("Дата поверки"));
    Bind(DBEdit7, false, QStringLiteral("DateNextPoverka"), TCardFieldKind::Date, QStringLiteral("Дата следующей поверки"));
    Bind(DBEdit8, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- metering device -------------------------------------------------------------------------

TEl_PriborUchet_PasspForm::TEl_PriborUchet_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Прибор учета"));
    Tip = ElListRow(*this, "Тип прибора", QStringLiteral("TsElectricPriborsForm"), "Tip");
    IsASCUEDBCB = new QCheckBox(QStringLiteral("Подключен в АСКУЭ"), MainPanel);
    MainLayout->addRow(IsASCUEDBCB);
    UselDateSetupDBEdit = ElDateRow(*this, "Дата установки");
    UselDateLastPoverkaEdit = ElDateRow(*this, "Дата последней поверки");
    UselDateNextPoverkaEdit = ElDateRow(*this, "Дата следующей поверки");
    Place = ElListRow(*this, "Место установки", QStringLiteral("TElectricPriborPlacesForm"), "PlaceSetup");
    UselExecutorEdit = ElTextRow(*this, "Исполнитель");
    Prin = ElListRow(*this, "Принадлежность", kElPrinBook, "Prin");
    DBMemo1 = ElMemoRow(*this, "Примечание");
    Bind(IsASCUEDBCB, false, QStringLiteral("IsASCUE"), TCardFieldKind::Check, QStringLiteral("Подключен в АСКУЭ"));
    Bind(UselDateSetupDBEdit, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(UselDateLastPoverkaEdit, false, QStringLiteral("DatePoverka"), TCardFieldKind::Date, QStringLiteral("Дата последней поверки"));
    Bind(UselDateNextPoverkaEdit, false, QStringLiteral("DateNextPoverka"), TCardFieldKind::Date, QStringLiteral("Дата следующей поверки"));
    Bind(UselExecutorEdit, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

// --- router ----------------------------------------------------------------------------------

TEl_Marshrutizator_PasspForm::TEl_Marshrutizator_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Маршрутизатор"));
    DBEdit1 = ElTextRow(*this, "Тип");
    DBCheckBox1 = new QCheckBox(QStringLiteral("Включен"), MainPanel);
    MainLayout->addRow(DBCheckBox1);
    DBEdit2 = ElTextRow(*this, "Место установки");
    DBEdit4 = ElDateRow(*this, "Дата установки");
    Prin = ElListRow(*this, "Принадлежность", kElPrinBook, "Prin");
    DBEdit3 = ElTextRow(*this, "Исполнитель");
    DBMemo1 = ElMemoRow(*this, "Примечание");
    Bind(DBEdit1, false, QStringLiteral("Tip"), TCardFieldKind::Text, QStringLiteral("Тип"));
    Bind(DBCheckBox1, false, QStringLiteral("IsSwitch"), TCardFieldKind::Check, QStringLiteral("Включен"));
    Bind(DBEdit2, false, QStringLiteral("PlaceSetup"), TCardFieldKind::Text, QStringLiteral("Место установки"));
    Bind(DBEdit4, false, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата установки"));
    Bind(DBEdit3, false, QStringLiteral("Executor"), TCardFieldKind::Text, QStringLiteral("Исполнитель"));
    Bind(DBMemo1, false, QStringLiteral("Prim"), TCardFieldKind::Text, QStringLiteral("Примечание"));
}

void TEl_Marshrutizator_PasspForm::UpdateElement()
{
    // The kind row is still open here with what was stored.
    if (Element && DM->cdsUchastki.Active())
        Element->LoadPersonalInfo(DM->cdsUchastki, DM->cdsUchastki);
}
