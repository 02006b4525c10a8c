/*
 * Collects the options of a hydraulic calculation and of a reliability request as one "Name=value,
 * ..." text and runs the two server calls from a small dialog. OkBtnClick drives it: an optional
 * route is read first, then "DoRaschetTeploSet" runs on the calculation options, and only a result
 * of 0 lets "Reliability" go out with the same options plus the climate values. The network and
 * source ids are taken once and used for both calls. InstallReliability puts the dialog and the
 * two result windows into MainHooks, from where they are created on demand.
 */
#include "analysis/reliability/ReliabilityCalcParamsForm.h"
#include "analysis/reliability/PipesReliabilityForm.h"
#include "analysis/reliability/PotrsReliabilityForm.h"
#include "calc/ProgressForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/WindowPlace.h"
#include "platform/core/TextError.h"
#include "shell/MainHooks.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/ViewModes.h"
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// The switches below are appended only when they differ from what their absence means, so the text
// has no "=0" entries. Numbers go through FloatToPointStr to keep a decimal point whatever the
// locale, since a decimal comma would clash with the ", " between entries.
QString ReliabilityCalcOptionsText(int TeploKoefID)
{
    const TRaschetParams &r = ParamSet.Raschet;
    const auto f = [](double v) { return FloatToPointStr(v); };
    QString s = QStringLiteral("Temp=") + f(TempRezhim.Tn) + QStringLiteral(", Ras_Tochnost=") + f(r.Ras_Tochnost)
                + QStringLiteral(", Ras_TeploTochnost=") + f(ParamSet.RasPoteri.RasTeploPoteri_Tochnost)
                + QStringLiteral(", Dol_Poter=") + f(r.Dol_Poter) + QStringLiteral(", TeploPoteriType=")
                + QString::number(int(ParamSet.TeploPoteri.TeploPoteriType)) + QStringLiteral(", TeploKoefID=") + QString::number(TeploKoefID)
                + QStringLiteral(", MaxNapor=") + f(r.MaxNapor) + QStringLiteral(", MinSoplo=") + f(r.MinSoplo)
                + QStringLiteral(", MinShaiba=") + f(r.MinShaiba) + QStringLiteral(", TempGVS_obr=") + f(r.TempGVSpar_obr)
                + QStringLiteral(", TempHVZ=") + f(r.TempHolZ) + QStringLiteral(", TempHVL=") + f(r.TempHolL);
    if (ParamSet.RasPoteri.PadTemp)
        s += QStringLiteral(", IsPadTemp=1");
    if (r.LetRezhim)
        s += QStringLiteral(", LetRezhim=1");
    // The test is inverted: the setting holds the old method, the option names the new one, so the
    // entry appears when OldElevMethod is off.
    if (!r.OldElevMethod)
        s += QStringLiteral(", IsNewElevMethod=1");
    if (r.MainAndPodpor)
        s += QStringLiteral(", UnionShaibu=1");
    // The coefficient is sent only together with its switch.
    if (r.IsCalcRUtech)
        s += QStringLiteral(", IsCalcRUtech=1, UtechKoef=") + f(r.UtechKoef);
    s += QStringLiteral(", DefYear=") + QString::number(ParamSet.RasPoteri.UchVvod) + QStringLiteral(", Period=")
         + SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("dd.MM.yyyy"));
    return s;
}

QString ReliabilityOptionsText(const QString &CalcOptions, const QString &MinTemp, const QString &TempSr, const QString &TauHol)
{
    // Reads with the default QLocale and writes with a point: under a locale with a decimal comma,
    // " -5,5 " is trimmed, read as -5.5 and sent in point form. Blank or non-numeric text throws
    // and quotes the text as it was typed.
    const auto number = [](const QString &Text) {
        bool ok = false;
        const double v = QLocale().toDouble(Text.trimmed(), &ok);
        if (!ok)
            throw ETextError(QStringLiteral("\"%1\" не является числом").arg(Text));
        return FloatToPointStr(v);
    };
    // The hours are not converted, as their field is set up for digits, and the one value fills
    // both TauMin and TauHol.
    return CalcOptions + QStringLiteral(", TempMin=") + number(MinTemp) + QStringLiteral(", TempSr=") + number(TempSr)
           + QStringLiteral(", TauMin=") + TauHol + QStringLiteral(", TauHol=") + TauHol;
}

QString RoutePathOf(const QString &ServerText)
{
    // Drops one comma at most: "12,15," becomes "12,15", a text without a closing comma is
    // returned as it is, and "," becomes empty, which ReadRoute then refuses.
    return ServerText.endsWith(QLatin1Char(',')) ? ServerText.chopped(1) : ServerText;
}

TReliabilityCalcParamsForm::TReliabilityCalcParamsForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("ReliabilityCalcParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    auto *top = new QVBoxLayout(this);
    SelElemsCB = new QCheckBox(QStringLiteral("Расчет по указанному маршруту"), this);
    top->addWidget(SelElemsCB);
    // Adds a wrapped label with its edit below and stores the edit in the member passed by
    // reference. Each edit starts with "0", so an untouched field still converts to a number.
    const auto field = [this, top](const QString &Label, QLineEdit *&Edit) {
        auto *l = new QLabel(Label, this);
        l->setWordWrap(true);
        top->addWidget(l);
        Edit = new QLineEdit(QStringLiteral("0"), this);
        top->addWidget(Edit);
    };
    field(QStringLiteral("минимальная температура наружного воздуха, С"), MinTempEdit);
    field(QStringLiteral("продолжительность стояния температуры наружного воздуха ниже расчетной для отопления, час"), TauHolEdit);
    field(QStringLiteral("средняя за отопительный период температура наружного воздуха, С"), TempSrEdit);
    MakeFloatField(MinTempEdit);
    MakeFloatField(TempSrEdit);
    MakeDigitsField(TauHolEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    CanselBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CanselBtn->setToolTip(QStringLiteral("Отменить расчет"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Произвести расчет"));
    buttons->addWidget(CanselBtn);
    buttons->addWidget(OkBtn);
    top->addLayout(buttons);
    connect(CanselBtn, &QPushButton::clicked, this, &QDialog::reject);
    // OkBtnClick lets exceptions of the calculation and of the number conversion out. They are
    // caught by this wrapper, because an exception must not travel through Qt's event loop.
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(); }); });
    setFixedSize(420, sizeHint().height());
    CenterOnScreen(this);
}

// Works on the points marked in PezoRoutePoints, in their order. Both outputs are meaningful only
// on true; each false return has already shown its own message, so the caller simply stops.
bool TReliabilityCalcParamsForm::ReadRoute(QString &RouteEndId, QString &RoutePath)
{
    const QVector<TSchemObject *> &route = PezoRoutePoints;
    if (route.size() < 2) {
        ShowMessage(QStringLiteral("Не задан маршрут!"));
        return false;
    }
    // obCTP passes both tests: it may start a route as a source and end one as a consumer.
    const TObjType first = route.first()->ObjType(), last = route.last()->ObjType();
    if (first != obKotel && first != obCTP) {
        ShowMessage(QStringLiteral("Начальная точка маршрута не является источником!"));
        return false;
    }
    if (last != obPotr && last != obCTP) {
        ShowMessage(QStringLiteral("Конечная точка маршрута не является строением!"));
        return false;
    }
    RouteEndId = QString::number(route.last()->Id());
    // Objects with id 0 are left out of the list, so the server gets only points it can be asked
    // about by id.
    QStringList ids;
    for (const TSchemObject *o : route)
        if (o && o->Id() != 0)
            ids << QString::number(o->Id());
    const TObjectsManadger &om = *ObjectsManadger;
    int idObject = om.ActiveObject.Id, idNetwork = om.ActiveNetwork.Id, idIstok = om.ActiveIstok.Id;
    QString points = ids.join(QLatin1Char(','));
    const QString path = DM->AppServer(QStringLiteral("GetUchPath"), {VarRef(idObject), VarRef(idNetwork), VarRef(idIstok), QString(),
                                                                      QString(), VarRef(points), 2})
                             .toString();
    // The closing comma goes before the emptiness test, so an answer of "," alone counts as no
    // path.
    RoutePath = RoutePathOf(path);
    if (RouteEndId.trimmed().isEmpty() || RoutePath.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не верно заданный маршрут!"));
        return false;
    }
    return true;
}

void TReliabilityCalcParamsForm::OkBtnClick()
{
    TObjectsManadger &om = *ObjectsManadger;
    // The destructor ends the pause on every way out: the early returns, an exception and the
    // normal end. It therefore also lasts while the message boxes below are open.
    struct TPause
    {
        TObjectsManadger &om;
        explicit TPause(TObjectsManadger &m) : om(m) { om.PauseSynhro(true); }
        ~TPause() { om.PauseSynhro(false); }
    } pause(om);
    // Both stay empty when the route box is not checked, and the request is then sent without a
    // route.
    QString routeEnd, routePath;
    if (SelElemsCB->isChecked() && !ReadRoute(routeEnd, routePath))
        return;
    int idIstok = om.ActiveIstok.Id, idNetwork = om.ActiveNetwork.Id;
    // The hook may be unset; calling an empty std::function would throw, so 0 is sent instead.
    QString options = ReliabilityCalcOptionsText(MainServices.TeploKoefID ? MainServices.TeploKoefID() : 0);
    int code = 0;
    // The progress window is deleted on failure as well as on success, before a message can appear
    // over it. Deleting a null pointer does nothing, so it need not exist.
    try {
        code = DM->AppServer(QStringLiteral("DoRaschetTeploSet"), {VarRef(idIstok), VarRef(idNetwork), 1, VarRef(options), 0}).toInt();
    } catch (...) {
        delete ProgressForm.data();
        throw;
    }
    delete ProgressForm.data();
    if (code == 1)
        ShowMessage(QStringLiteral("Не сформирован график отпуска теплоты"));
    else if (code == 2)
        ShowMessage(QStringLiteral("Ошибка расчета графика температурного режима! Проверьте правильность введенных значений!"));
    // Any nonzero code ends the request here with the dialog still open, so the values can be
    // changed and the calculation started again.
    if (code != 0)
        return;
    // Built outside the try below, so a mistyped temperature is reported with its own text and the
    // dialog stays open, instead of becoming the general failure message that closes it.
    options = ReliabilityOptionsText(options, MinTempEdit->text(), TempSrEdit->text(), TauHolEdit->text());
    try {
        // Lives inside the try block, so the wait state is over before either message box is
        // shown.
        TWaitScope wait;
        DM->cdsDop.Close();
        DM->AppServer(QStringLiteral("Reliability"), {VarRef(idNetwork), VarRef(idIstok), VarRef(options), VarRef(routeEnd), VarRef(routePath), 1});
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("Ошибка расчета показателей надежности!"));
        accept();
        return;
    }
    ShowMessage(QStringLiteral("Расчет произведен успешно!"));
    // Recolours the schematic after the new indicators exist on the server; doing it earlier would
    // show the previous ones.
    const TViewsTypesSet potr{pNadezh}, uch{uNil};
    ReapplyViewModes(&potr, &uch);
    accept();
}

void InstallReliability()
{
    // The dialog lives on the stack because exec() blocks until it closes. The result windows
    // below are created with new, and their base class sets WA_DeleteOnClose to free them.
    MainHooks.Actions.insert(QStringLiteral("acCalcReliability"), [] {
        TReliabilityCalcParamsForm f(QApplication::activeWindow());
        f.exec();
    });
    MainHooks.WindowMakers.insert(QStringLiteral("TPipesReliabilityForm"), {[](QWidget *Owner) -> QWidget * { return new TPipesReliabilityForm(Owner); }, {}});
    MainHooks.WindowMakers.insert(QStringLiteral("TPotrsReliabilityForm"), {[](QWidget *Owner) -> QWidget * { return new TPotrsReliabilityForm(Owner); }, {}});
}
