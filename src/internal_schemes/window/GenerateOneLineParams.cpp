#include "internal_schemes/window/GenerateOneLineParams.h"
#include "internal_schemes/model/GostObjectsManadger.h"
#include "cards/electric/lines/ElectricLineTypes.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "schematic/OneLineSchems.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/ParamSave.h"
#include "shell/settings/VLSettings.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kComutatorTip = 805;
const QString kSection = QStringLiteral("OneLineSchem");

QString NotSet()
{
    return QStringLiteral("Не задан");
}

int ChosenId(const QComboBox *Box)
{
    return Box->currentIndex() < 0 ? 0 : Box->currentData().toInt();
}

// The item whose id is the remembered one, else the first.
void Preselect(QComboBox *Box, int Id)
{
    const int i = Box->findData(Id);
    Box->setCurrentIndex(i >= 0 ? i : (Box->count() > 0 ? 0 : -1));
}

// "Id", "Cod" rows of ElectricOneLineSchem Op (1 substations, 2 a substation's devices) into a box.
void LoadCodList(QComboBox *Box, int Id, int Op)
{
    TWaitScope wait;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit closer{ds};
    DM->AppServer(QStringLiteral("ElectricOneLineSchem"), {Id, CurrObjectId, ActiveNetworkId(), 0, 0, Op, 0});
    ds.Open();
    TField &id = ds.FieldByName(u"Id");
    TField &cod = ds.FieldByName(u"Cod");
    for (ds.First(); !ds.Eof(); ds.Next())
        Box->addItem(cod.AsString(), id.AsInteger());
    Box->setCurrentIndex(Box->count() > 0 ? 0 : -1);
}

} // namespace

TOneLineParamsForm::TOneLineParamsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OneLineParamsForm"));
    setWindowTitle(QStringLiteral("Автосоздание схемы"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    v->addLayout(form);
    const auto combo = [this, form](const QString &Name, const QString &Caption) {
        auto *c = new QComboBox(this);
        c->setObjectName(Name);
        form->addRow(Caption, c);
        return c;
    };
    ClassesCB = combo(QStringLiteral("ClassesCB"), QStringLiteral("Класс напряжения"));
    ComAppStyleCB = combo(QStringLiteral("ComAppStyleCB"), QStringLiteral("Символ ком. аппарата"));
    AirLineStyleCB = combo(QStringLiteral("AirLineStyleCB"), QStringLiteral("Стиль воздушных электролиний"));
    KabLineStyleCB = combo(QStringLiteral("KabLineStyleCB"), QStringLiteral("Стиль кабельных электролиний"));
    const auto panel = [this, v](const QString &Caption, QComboBox *&Box) {
        auto *g = new QGroupBox(Caption, this);
        auto *l = new QVBoxLayout(g);
        Box = new QComboBox(g);
        l->addWidget(Box);
        v->addWidget(g);
        return g;
    };
    TPPanel = panel(QStringLiteral("Трансформаторная подстанция"), TPCBox);
    CAPanel = panel(QStringLiteral("Коммутационный аппарат"), CACBox);
    CreateBtn = new QPushButton(QStringLiteral("Создать"), this);
    v->addWidget(CreateBtn, 0, Qt::AlignRight);
    connect(TPCBox, &QComboBox::activated, this, [this] { RunShowingErrors([this] { TPCBoxChange(); }); });
    connect(CreateBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { CreateBtnClick(); }); });
    SetTip(TGenerateTip::olgtNewSchem);
}

void TOneLineParamsForm::SetTip(TGenerateTip Value)
{
    fTip = Value;
    TPPanel->setEnabled(Value != TGenerateTip::olgtNewSchem);
    CAPanel->setEnabled(Value == TGenerateTip::olgtAddCA);
    if (Value == TGenerateTip::olgtNewSchem)
        return;
    LoadTPs();
    if (Value == TGenerateTip::olgtAddCA)
        LoadCAs();
}

void TOneLineParamsForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (fShown)
        return;
    fShown = true;
    CenterOnScreen(this);
    RunShowingErrors([this] { FormShow(); });
}

void TOneLineParamsForm::FormShow()
{
    const TOneLineSchemParams &r = ParamSet.OneLineSchemParams;
    ClassesCB->clear();
    ClassesCB->addItem(NotSet(), 0);
    AddUClassItems(ClassesCB);
    Preselect(ClassesCB, r.UClass);
    ComAppStyleCB->clear();
    ComAppStyleCB->addItem(NotSet(), 0);
    for (const TSymbol *s : SymbolsManadger.GetByType(kComutatorTip))
        ComAppStyleCB->addItem(s->Caption(), s->Id());
    Preselect(ComAppStyleCB, r.CASymbol);
    for (QComboBox *b : {AirLineStyleCB, KabLineStyleCB}) {
        b->clear();
        b->addItem(NotSet(), 0);
        for (const auto &s : LineStylesManadger.Styles)
            b->addItem(s->Caption, s->Id);
    }
    Preselect(AirLineStyleCB, r.ALine);
    Preselect(KabLineStyleCB, r.KLine);
}

void TOneLineParamsForm::LoadTPs()
{
    TPCBox->clear();
    LoadCodList(TPCBox, 0, 1);
}

void TOneLineParamsForm::LoadCAs()
{
    CACBox->clear();
    if (TPCBox->currentIndex() >= 0)
        LoadCodList(CACBox, ChosenId(TPCBox), 2);
}

void TOneLineParamsForm::TPCBoxChange()
{
    if (fTip == TGenerateTip::olgtAddCA)
        LoadCAs();
}

QString TOneLineParamsForm::ParamsText() const
{
    QJsonObject o{{QStringLiteral("UId"), ChosenId(ClassesCB)},
                  {QStringLiteral("CASymb"), ChosenId(ComAppStyleCB)},
                  {QStringLiteral("ALS"), ChosenId(AirLineStyleCB)},
                  {QStringLiteral("KLS"), ChosenId(KabLineStyleCB)}};
    if (fTip != TGenerateTip::olgtNewSchem && TPCBox->currentIndex() >= 0) {
        o.insert(QStringLiteral("IdTP"), ChosenId(TPCBox));
        if (CACBox->currentIndex() >= 0)
            o.insert(QStringLiteral("IdCA"), ChosenId(CACBox));
        o.insert(QStringLiteral("TPX"), pos.X);
        o.insert(QStringLiteral("TPY"), pos.Y);
    } else {
        o.insert(QStringLiteral("IdTP"), 0);
        o.insert(QStringLiteral("IdCA"), 0);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TOneLineParamsForm::Remember(qint32 &Stored, const QComboBox *Box, const QString &Key)
{
    const int id = ChosenId(Box);
    if (id == Stored)
        return;
    Stored = id;
    SaveParamInt(kSection, Key, id);
}

void TOneLineParamsForm::SendRequest(int Op)
{
    QString params = ParamsText();
    int id = 0;
    {
        TWaitScope wait;
        DM->AppServer(QStringLiteral("ElectricOneLineSchem"), {VarRef(id), CurrObjectId, ActiveNetworkId(), idSchem, 0, Op, VarRef(params)});
    }
    if (Op != 100)
        OutParams = params;
    done(1);
}

void TOneLineParamsForm::CreateBtnClick()
{
    TOneLineSchemParams &r = ParamSet.OneLineSchemParams;
    Remember(r.UClass, ClassesCB, QStringLiteral("UClass"));
    Remember(r.CASymbol, ComAppStyleCB, QStringLiteral("CASymbol"));
    Remember(r.ALine, AirLineStyleCB, QStringLiteral("ALine"));
    Remember(r.KLine, KabLineStyleCB, QStringLiteral("KLine"));
    switch (fTip) {
    case TGenerateTip::olgtNewSchem:
        if (ShowRequest(QStringLiteral("Создание новой однолинейной схемы городских сетей! Продолжить?")))
            SendRequest(100);
        break;
    case TGenerateTip::olgtAddTP:
        if (TPCBox->currentIndex() < 0)
            ShowMessage(QStringLiteral("Выберите ТП, которое необходимо добавить на схему!"));
        else if (ShowRequest(QStringLiteral("Добавление выбранной ТП на схему! Продолжить?")))
            SendRequest(101);
        break;
    case TGenerateTip::olgtAddCA:
        if (CACBox->currentIndex() < 0)
            ShowMessage(QStringLiteral("Выберите коммутационный аппарат, который необходимо добавить на схему!"));
        else if (ShowRequest(QStringLiteral("Добавление выбранного коммутационного аппарата на схему! Продолжить?")))
            SendRequest(102);
        break;
    }
}

void InstallOneLineGeneration()
{
    OneLineSchemLinks.NewSchem = [](QWidget *Owner) {
        TOneLineParamsForm f(Owner);
        f.exec();
    };
    GostOneLineLinks.Generate = [](TGostObjectsManadger &M, bool Device, const TPoint &PosMM) {
        TOneLineParamsForm f;
        f.idSchem = M.IdSchem();
        f.pos = PosMM;
        RunShowingErrors([&f, Device] { f.SetTip(Device ? TGenerateTip::olgtAddCA : TGenerateTip::olgtAddTP); });
        return f.exec() == 1 ? f.OutParams : QString();
    };
}
