/*
 * Turns the dialog's choices into one server request per network layer, sent through
 * DM->AppServer. RaschetBtnClick drives the run: it reads the controls, lets Mode, SourcesText and
 * Params build the request values, and walks the list from Layers. Except for Layers, which reads
 * ObjectsManadger, these helpers depend on their arguments alone. A layer that fails with a
 * standard exception is reported and the loop goes on. A local guard object then ends the wait
 * state and accepts the dialog.
 */
#include "CalcTeploPoteri.h"
#include "heatlosses/SvPoteri.h"
#include "heatlosses/TPSvBackend.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "schematic/Msg.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TCalcTeploPoteriForm::TCalcTeploPoteriForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("CalcTeploPoteriForm"));
    setWindowTitle(QStringLiteral("Расчет тепловых потерь"));
    setFixedSize(188, 303);
    auto *top = new QVBoxLayout(this);
    NormCB = new QCheckBox(QStringLiteral("нормативные"), this);
    NormCB->setObjectName(QStringLiteral("NormCB"));
    NormCB->setChecked(true);
    RaschCB = new QCheckBox(QStringLiteral("расчетные"), this);
    RaschCB->setObjectName(QStringLiteral("RaschCB"));
    RaschCB->setChecked(true);
    top->addWidget(NormCB);
    top->addWidget(RaschCB);

    PeriodGB = new QGroupBox(QStringLiteral("Период"), this);
    PeriodGB->setObjectName(QStringLiteral("PeriodGB"));
    auto *pl = new QHBoxLayout(PeriodGB);
    MonthCB = new QComboBox(PeriodGB);
    MonthCB->setObjectName(QStringLiteral("MonthCB"));
    MonthCB->addItems({QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"), QStringLiteral("апрель"), QStringLiteral("май"),
                       QStringLiteral("июнь"), QStringLiteral("июль"), QStringLiteral("август"), QStringLiteral("сентябрь"),
                       QStringLiteral("октябрь"), QStringLiteral("ноябрь"), QStringLiteral("декабрь")});
    YearCB = new QComboBox(PeriodGB);
    YearCB->setObjectName(QStringLiteral("YearCB"));
    pl->addWidget(MonthCB);
    pl->addWidget(YearCB);
    PeriodGB->setVisible(false);
    top->addWidget(PeriodGB);

    auto *area = new QGroupBox(QStringLiteral("Источники в расчет"), this);
    area->setObjectName(QStringLiteral("CalcAreaRG"));
    auto *al = new QVBoxLayout(area);
    ActiveRB = new QRadioButton(QStringLiteral("Активный"), area);
    ActivePeriodRB = new QRadioButton(QStringLiteral("Активный - период"), area);
    DependsRB = new QRadioButton(QStringLiteral("Зависимые"), area);
    SelectedRB = new QRadioButton(QStringLiteral("Выделенные"), area);
    ActiveRB->setChecked(true);
    for (QRadioButton *r : {ActiveRB, ActivePeriodRB, DependsRB, SelectedRB}) {
        al->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this] { CalcAreaRGClick(); });
    }
    top->addWidget(area);
    top->addStretch(1);

    RaschetBtn = new QPushButton(QStringLiteral("Расчет"), this);
    RaschetBtn->setObjectName(QStringLiteral("RaschetBtn"));
    RaschetBtn->setToolTip(QStringLiteral("Произвести расчет тепловых потерь"));
    top->addWidget(RaschetBtn);
    connect(RaschetBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RaschetBtnClick(); }); });
    CenterOnScreen(this);
}

void TCalcTeploPoteriForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show event can come again, for instance after the window was minimised. The flag limits
    // FormShow to the first one, so the chosen month and year are not reset to today.
    if (fShown)
        return;
    fShown = true;
    FormShow();
}

TCalcTeploPoteriForm::TCalcArea TCalcTeploPoteriForm::CalcArea() const
{
    return ActivePeriodRB->isChecked() ? caActivePeriod : DependsRB->isChecked() ? caDepends : SelectedRB->isChecked() ? caSelected : caActive;
}

QStringList TCalcTeploPoteriForm::Years(int CurrentYear)
{
    QStringList out;
    // Both ends are included: 2024 gives 2005 to 2029, 25 entries. A year below 2000 gives an
    // empty list.
    for (int y = 2005; y <= CurrentYear + 5; ++y)
        out << QString::number(y);
    return out;
}

void TCalcTeploPoteriForm::FormShow()
{
    const QDate today = QDate::currentDate();
    YearCB->clear();
    YearCB->addItems(Years(today.year()));
    // findText returns -1 when the clock's year is missing from the list, for example 2003 against
    // 2005 to 2008. The box then shows no year, and RaschetBtnClick reads it as 0.
    YearCB->setCurrentIndex(YearCB->findText(QString::number(today.year())));
    MonthCB->setCurrentIndex(today.month() - 1);
}

void TCalcTeploPoteriForm::CalcAreaRGClick()
{
    PeriodGB->setVisible(CalcArea() != caActive);
}

int TCalcTeploPoteriForm::Mode(bool Norm, bool Rasch)
{
    // The test for both flags must come first, or Norm alone would catch that case and yield 1.
    // Rasch alone and neither flag both give 0.
    return Norm && Rasch ? 10 : Norm ? 1 : 0;
}

QString TCalcTeploPoteriForm::SourcesText(TCalcArea Area, int ActiveId, const QVector<int> &Selected)
{
    // With active id 7, caActivePeriod gives 7 and caDepends gives *7. caActive gives an empty
    // text because its request carries the id separately.
    switch (Area) {
    case caActivePeriod: return QString::number(ActiveId);
    case caDepends: return QStringLiteral("*") + QString::number(ActiveId);
    case caSelected: {
        QString s;
        // Each id goes behind a comma and the leading comma is cut off: 3 and 5 make ,3,5 and then
        // 3,5. An empty selection stays an empty text.
        for (int id : Selected)
            s += QStringLiteral(",") + QString::number(id);
        return s.mid(1);
    }
    case caActive: break;
    }
    return QString();
}

QJsonObject TCalcTeploPoteriForm::Params(TCalcArea Area, const TLossSettings &S, int Month, int Year)
{
    // Several keys differ from the settings they carry: DefYear takes UchVvod, WithRashod takes
    // TPNullRash and B takes DolMasRash. The zeros and NeedVirtual are constants, not settings.
    QJsonObject o{{QStringLiteral("CurrTemp"), S.Tn},
                  {QStringLiteral("IsSetTemp"), S.SetTemp},
                  {QStringLiteral("UsredTempVozduh"), 0},
                  {QStringLiteral("UsredTempGrunt"), 0},
                  {QStringLiteral("TempPomesch"), S.TempPomesch},
                  {QStringLiteral("TempPodval"), S.TempPodval},
                  {QStringLiteral("DefYear"), S.UchVvod},
                  {QStringLiteral("WithRashod"), S.TPNullRash},
                  {QStringLiteral("TempHV"), 0},
                  {QStringLiteral("B"), S.DolMasRash},
                  {QStringLiteral("KUtech"), S.UtechKoef},
                  {QStringLiteral("TemperP"), 0},
                  {QStringLiteral("TemperO"), 0},
                  {QStringLiteral("KolChasov"), 0},
                  {QStringLiteral("NeedSys"), S.NeedSys},
                  {QStringLiteral("NeedVirtual"), false}};
    if (Area != caActive) {
        o[QStringLiteral("Month")] = Month;
        o[QStringLiteral("Year")] = Year;
    }
    return o;
}

QVector<TCalcTeploPoteriForm::TLayer> TCalcTeploPoteriForm::Layers()
{
    QVector<TLayer> out;
    if (!ObjectsManadger)
        return out;
    const TNetworkRec &active = ObjectsManadger->ActiveNetwork;
    // A Base of 0 or more means one concrete network, which is then the whole list. With a
    // negative Base the rows come from the backend.
    if (active.Base >= 0)
        return {{active.Id, active.Base, active.Caption}};
    TTPSvAppBackend backend;
    for (const TTPSvLayerRow &r : backend.NetWorkTypes())
        out.push_back({r.Id, r.IdBase, r.Caption});
    return out;
}

void TCalcTeploPoteriForm::RaschetBtnClick()
{
    TTPSvAppBackend backend;
    const TCalcArea area = CalcArea();
    const TTPSvIstokRow active = backend.ActiveIstok();
    // caSelected needs no active source, so the test leaves it out. The return comes before the
    // guard is created, so the dialog stays open for another choice.
    if (area != caSelected && active.Id <= 0) {
        ShowMessage(QStringLiteral("Не выбран активный источник теплоснабжения!"));
        return;
    }
    const int mode = Mode(NormCB->isChecked(), RaschCB->isChecked());
    QString sources;
    QString title = QStringLiteral("Расчет тепловых потерь источника: ") + active.Caption;
    if (area == caDepends)
        title += QStringLiteral(" и питаемых");
    if (area == caSelected) {
        title = QStringLiteral("Расчет тепловых потерь выделенных источников");
        QVector<int> ids;
        for (const TTPSvIstokRow &r : backend.SelectedIstoks())
            ids << r.Id;
        sources = SourcesText(area, active.Id, ids);
    } else {
        sources = SourcesText(area, active.Id, {});
    }
    const auto line = [](const QString &text, TVLMsgType kind, bool child) {
        if (MsgForm)
            MsgForm->AddMsg(text, kind, child);
    };
    line(title, lmtText, false);
    // Copied once before the loop, so all layers get the same settings. The values are positional
    // and must follow the field order of TLossSettings; two swapped numbers would still compile.
    const TLossSettings s{TempRezhim.Tn,
                          ParamSet.RasPoteri.SetTemp,
                          ParamSet.TeploPoteri.TempVozdPomezh,
                          ParamSet.TeploPoteri.TempVozdPodval,
                          ParamSet.RasPoteri.UchVvod,
                          ParamSet.RasPoteri.TPNullRash,
                          ParamSet.TeploPoteri.DolMasRash,
                          ParamSet.Raschet.UtechKoef,
                          ParamSet.TeploPoteri.NeedSys};
    const int month = MonthCB->currentIndex() + 1, year = YearCB->currentText().toInt();
    // The destructor reverses ShowWait and PauseSynhro, also when an exception leaves the method
    // after the guard exists. It writes the closing message and accepts the dialog whether the
    // layers succeeded or failed. The backend is held by reference, so it must be declared before
    // the guard and outlive it.
    struct TEnd
    {
        TTPSvAppBackend &b;
        TCalcTeploPoteriForm *f;
        ~TEnd()
        {
            b.HideWait();
            if (MsgForm)
                MsgForm->AddMsg(QStringLiteral("Расчет тепловых потерь закончен!"), lmtText, false);
            b.PauseSynhro(false);
            f->accept();
        }
    };
    backend.ShowWait();
    backend.PauseSynhro(true);
    // Created after the two calls it reverses. It lives to the end of the method, so the dialog is
    // accepted after the summary table has been dealt with.
    TEnd end{backend, this};
    const QVector<TLayer> layers = Layers();
    backend.SetProgressMax(int(layers.size()));
    for (const TLayer &layer : layers) {
        backend.StepProgress();
        const QString params = QString::fromUtf8(QJsonDocument(Params(area, s, month, year)).toJson(QJsonDocument::Compact));
        try {
            // Fresh copies for each layer, so a value written back through VarRef cannot reach the
            // next request.
            QVariant id = layer.Id, m = mode;
            if (area == caActive) {
                QVariant ist = active.Id;
                DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {0, VarRef(ist), VarRef(id), QString(), params, VarRef(m)});
            } else {
                DM->AppServer(QStringLiteral("CalcAllUchTeploPoteri"), {sources, VarRef(id), params, VarRef(m)});
            }
            line(QStringLiteral("Тепловые потери в слое сетей:") + layer.Cap + QStringLiteral(" - успешный"), lmtText, true);
        } catch (const std::exception &) {
            line(QStringLiteral("Ошибка расчета тепловых потерь! Сеть:") + layer.Cap, lmtError, true);
        }
    }
    // A summary already open is only brought forward by its action: it rereads the new results.
    QPointer<TSvPoteriForm> open;
    // The search runs before the action, so it finds a form that was already there, not one the
    // action creates. QPointer turns null if the form is destroyed while the action runs.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<TSvPoteriForm *>(w))
            open = f;
    if (QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acSvPoteriTable")) : nullptr)
        a->trigger();
    if (open)
        open->RefreshGrid();
}

void InstallCalcTeploPoteri()
{
    // The dialog is built anew on the stack for each call, so its choices start from the defaults
    // each time.
    MainHooks.Actions.insert(QStringLiteral("acRaschPoteri"), [] {
        TCalcTeploPoteriForm f(QApplication::activeWindow());
        f.exec();
    });
}
