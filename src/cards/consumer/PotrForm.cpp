#include "cards/consumer/PotrForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/consumer/SystemBands.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/consumer/GVSelevForm.h"
#include "cards/consumer/GVSposlForm.h"
#include "cards/consumer/NezavisimForm.h"
#include "cards/consumer/PotrGVS2smForm.h"
#include "cards/consumer/PotrGVSparForm.h"
#include "cards/consumer/VentForm.h"
#include "cards/consumer/ZavisimForm.h"
#include "platform/ClientDataSet.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

const TPotrCardKind kHeatConsumer{QStringLiteral("TPotrForm"),        QStringLiteral("Паспорт: Потребитель"), -1,
                                  QStringLiteral("Dat_Potr_Caption"), QStringLiteral("Dat_Potr_VvodInfo"),  QString(),
                                  QStringLiteral("Данные по потребителю ")};

} // namespace

TPotrForm::TPotrForm(QWidget *Owner) : TPotrCardForm(Owner, kHeatConsumer)
{
    resize(640, 760);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);
    SumNagrsGB = new QGroupBox(QStringLiteral("Нагрузки, "), VvodTS);
    auto *g = new QGridLayout(SumNagrsGB);
    const char *labels[] = {"отопление", "ГВС", "вентиляция", "суммарная"};
    QLineEdit **edits[] = {&OtopNagrEdit, &GVSNagrEdit, &VentNagrEdit, &SumNagrEdit};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(SumNagrsGB);
        e->setReadOnly(true);
        e->setText(QStringLiteral("0"));
        g->addWidget(new QLabel(QString::fromUtf8(labels[i]), SumNagrsGB), 0, i);
        g->addWidget(e, 1, i);
        *edits[i] = e;
    }
    MainLayout->addRow(SumNagrsGB);
    Scheme = new TSystemsScheme(VvodTS);
    Scheme->CardTag = [this] { return Tag; };
    Scheme->OnChanged = [this] { UpdateLoads(); };
    MainLayout->addRow(Scheme);
    Options.ApplyOrder = {TCardData::Info, TCardData::Schema};
}

QString TPotrForm::ApplyTextOf(TCardData Data) const
{
    return Data == TCardData::Info ? QStringLiteral("Проблемы с записью данных по потребителю (Ввод)!")
                                   : QStringLiteral("Проблемы с записью данных по потребителю (Схема)!");
}

int TPotrForm::OtopSystem() const
{
    return Scheme->OtopSystem();
}

int TPotrForm::GVSSystem() const
{
    return Scheme->GVSSystem();
}

void TPotrForm::FormShow()
{
    TPotrCardForm::FormShow();
    UpdateLoads();
    // A consumer without an address offers its address first.
    if (IdAddress() <= 0 && AddressBtn->isEnabled())
        AddressEdit->setFocus();
    else
        NameEdit->setFocus();
}

void TPotrForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
    if (Tag != 2)
        return;
    Scheme->SetElement(fId, IdObject, IdKontur, ObjType, IdNetwork, NetBase);
    Scheme->FillLists();
    Scheme->LoadSystems();
}

void TPotrForm::UpdateLoads()
{
    const QString unit = TBuildingPages::LoadUnitName();
    const double k = TBuildingPages::LoadFactor();
    SumNagrsGB->setTitle(QStringLiteral("Нагрузки, ") + unit);
    TClientDataSet &dop = DM->cdsDop;
    const auto number = [](double v) { return QLocale().toString(v, 'g', 15); };
    try {
        dop.Close();
        DM->AppServer(QStringLiteral("CTPDat"), {0, 0, fId, 3, QString(), 0});
        dop.Open();
        TCloseOnExit closing{dop};
        const double otop = dop.FieldByName("Otop").AsFloat(), gvs = dop.FieldByName("GVS").AsFloat(), vent = dop.FieldByName("Vent").AsFloat();
        OtopNagrEdit->setText(number(otop * k));
        GVSNagrEdit->setText(number(gvs * k));
        VentNagrEdit->setText(number(vent * k));
        SumNagrEdit->setText(number((otop + gvs + vent) * k));
    } catch (...) {
        // The summary is a help, not a record: a failed read shows zeros.
        dop.Close();
        for (QLineEdit *e : {OtopNagrEdit, GVSNagrEdit, VentNagrEdit, SumNagrEdit})
            e->setText(QStringLiteral("0"));
    }
}

void TPotrForm::ApplyAccessOwn()
{
    TPotrCardForm::ApplyAccessOwn();
    const int caption = GetAccType(Kind().CaptionKey, IdKontur);
    SetAccess({DelAddressSB}, caption < 2 ? 0 : 2);
    SystemsAcc = GetAccType(QStringLiteral("Dat_Potr_Systems"), IdKontur);
    Scheme->ApplyAccess(SystemsAcc, [this](const QString &Key) { return GetAccType(Key, IdKontur); });
}

bool TPotrForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The address edit without an address opens the address pick on a click, and on Enter.
    if (Watched == AddressEdit && AddressEdit->isEnabled()) {
        if (Event->type() == QEvent::MouseButtonPress && IdAddress() <= 0) {
            AddressBtnClick();
            return true;
        }
        if (Event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                AddressBtnClick();
                return true;
            }
        }
    }
    return TPotrCardForm::eventFilter(Watched, Event);
}

std::unique_ptr<TReportShablon> TPotrForm::Report()
{
    QMap<QString, QString> t = PrintTexts();
    t[QStringLiteral("Otop")] = OtopNagrEdit->text();
    t[QStringLiteral("GVS")] = GVSNagrEdit->text();
    t[QStringLiteral("Vent")] = VentNagrEdit->text();
    t[QStringLiteral("Summ")] = SumNagrEdit->text();
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds =
        SystemBandFeeds({fId, IdObject, IdKontur, Scheme->OtopSystem(), Scheme->GVSSystem(), Scheme->VentNVCB->isChecked(), Scheme->VentVVCB->isChecked()});
    feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(QStringLiteral("TPotrForm"), windowTitle(), t, feeds);
}

void InstallHeatConsumerCards()
{
    RegisterCardWindow(QStringLiteral("TPotrForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrForm(Owner); });
    InstallZavisimCard();
    InstallNezavisimCard();
    InstallVentCards();
    InstallPotrGVS2smCard();
    InstallPotrGVSparCard();
    InstallGVSposlCards();
    InstallGVSelevCard();
}
