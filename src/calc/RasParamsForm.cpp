/*
 * Moves the heating calculation's settings between ParamSet and the dialog's controls. Each show
 * reloads the controls through FormShow; OK parses the numbers, writes ParamSet and then asks the
 * server to recalculate heat losses source by source. When the settings are not to be saved, the
 * three groups are first copied into a file-wide slot, and RestoreRasSettings has to be called
 * after the calculation to put them back. The copy must come before the writes, and the
 * recalculation after them, because it reads the new values from ParamSet.
 */
#include "calc/RasParamsForm.h"
#include "calc/CalcHelpers.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "schematic/Msg.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The settings as they were before an OK for this calculation only.
struct TBackCopies
{
    // False means the three copies below hold nothing worth restoring.
    bool kept = false;
    TRaschetParams Raschet;
    TTeploPoteriParams TeploPoteri;
    TRasPoteriParams RasPoteri;
};
// One slot serves every instance of the dialog, so a restore has to come between two unsaved OKs;
// otherwise the second copy would be made of the first one's temporary values.
TBackCopies BackCopies;

} // namespace

void RestoreRasSettings()
{
    // After an OK that saved the settings there is no copy, and going on would put stale or
    // default groups over the live ones.
    if (!BackCopies.kept)
        return;
    ParamSet.Raschet = BackCopies.Raschet;
    ParamSet.TeploPoteri = BackCopies.TeploPoteri;
    ParamSet.RasPoteri = BackCopies.RasPoteri;
    // Cleared so that a second call cannot undo settings changed since the first.
    BackCopies.kept = false;
}

// Builds the controls and their connections; the values come later, in FormShow. The texts and
// ticks set here are placeholders until the first show, apart from the purpose filter and the
// "save" box, which FormShow does not reload and which therefore keep their state between shows.
TRasParamsForm::TRasParamsForm(QWidget *AOwner) : QDialog(AOwner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RasParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    Pages = new QTabWidget(this);
    MainTS = new QWidget;
    TeploPoteriTS = new QWidget;
    NaznTS = new QWidget;
    // "Параметры"
    TochnostRaschetEdit = new QLineEdit(QStringLiteral("0.001"));
    TochnostRaschetEdit->setObjectName(QStringLiteral("TochnostRaschetEdit"));
    LetRezhimCBox = new QCheckBox(QStringLiteral("Летний режим"));
    QGroupBox *ists = MakeCalcIstsGroup(this, CalcIstsRG);
    IsCalcRUtechCB = new QCheckBox(QStringLiteral("Учитывать нормативные утечки с коэффициентом"));
    UtechKoefEdit = new QLineEdit(QStringLiteral("0"));
    UtechKoefEdit->setAlignment(Qt::AlignRight);
    PadTempCBox = new QCheckBox(QStringLiteral("Расчет с учетом падения температуры"));
    NaznFiltrCBox = new QCheckBox(QStringLiteral("Фильтр по назначению"));
    auto *main = new QGridLayout(MainTS);
    main->addWidget(new QLabel(QStringLiteral("Точность расчета, т/ч")), 0, 0);
    main->addWidget(TochnostRaschetEdit, 0, 1);
    main->addWidget(LetRezhimCBox, 1, 0, 1, 2);
    main->addWidget(ists, 2, 0, 1, 2);
    main->addWidget(IsCalcRUtechCB, 3, 0);
    main->addWidget(UtechKoefEdit, 3, 1);
    main->addWidget(PadTempCBox, 4, 0, 1, 2);
    main->addWidget(NaznFiltrCBox, 5, 0, 1, 2);
    // "Тепловые потери"
    TeploPoteriCBox = new QComboBox;
    TeploPoteriCBox->addItems({QStringLiteral("нормативных"), QStringLiteral("расчетных")});
    TochnostTeploPoteriEdit = new QLineEdit(QStringLiteral("5"));
    auto *recalc = new QGroupBox(QStringLiteral("Перерасчет тепловых потерь"));
    NormCB = new QCheckBox(QStringLiteral("Нормативные"));
    NormCB->setChecked(true);
    NormCB->setToolTip(QStringLiteral("Произвести перерасчет нормативных тепловых потерь на текущую температуру наружного воздуха"));
    RaschCB = new QCheckBox(QStringLiteral("Расчетные"));
    RaschCB->setChecked(true);
    RaschCB->setToolTip(QStringLiteral("Произвести перерасчет расчетных тепловых потерь на текущую температуру наружного воздуха"));
    auto *recalcLay = new QHBoxLayout(recalc);
    recalcLay->addWidget(NormCB);
    recalcLay->addWidget(RaschCB);
    auto *tp = new QGridLayout(TeploPoteriTS);
    tp->addWidget(new QLabel(QStringLiteral("С учетом падения температуры теплоносителя при теплопотерях")), 0, 0);
    tp->addWidget(TeploPoteriCBox, 0, 1);
    tp->addWidget(new QLabel(QStringLiteral("Точность компенсации, %")), 1, 0);
    tp->addWidget(TochnostTeploPoteriEdit, 1, 1);
    tp->addWidget(recalc, 2, 0, 1, 2);
    // "Назначение"
    MakeCheckListPage(NaznTS, NaznCLB, CheckAllSB, UnCheckAllSB);
    // The one page that is present from the start. The heat loss and purpose pages are added and
    // removed by ShowTabPage as their check boxes change.
    Pages->addTab(MainTS, QStringLiteral("Параметры"));
    // Bottom panel.
    EditParamsCB = new QCheckBox(QStringLiteral("Сохранить в настройках"));
    const TCalcButtons buttons = MakeCalcButtons();
    CanselBtn = buttons.CanselBtn;
    OkBtn = buttons.OkBtn;
    buttons.Row->insertWidget(0, EditParamsCB);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Pages);
    lay->addLayout(buttons.Row);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CanselBtn, &QPushButton::clicked, this, [this] { done(7); });
    // The clicked signal is sent for the user's clicks but not for setChecked, which is why
    // FormShow calls both handlers itself.
    connect(PadTempCBox, &QCheckBox::clicked, this, [this] { PadTempCBoxClick(); });
    connect(NaznFiltrCBox, &QCheckBox::clicked, this, [this] { NaznFiltrCBoxClick(); });
}

void TRasParamsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TRasParamsForm::FormShow()
{
    const QLocale loc;
    // OK reads this text back, so the accuracy is kept to five decimals: 0.0012345 is shown as
    // 0.00123 and would be stored that way.
    TochnostRaschetEdit->setText(loc.toString(ParamSet.Raschet.Ras_Tochnost, 'f', 5));
    LetRezhimCBox->setChecked(ParamSet.Raschet.LetRezhim);
    // A stored number without a matching button leaves the current choice as it is.
    if (QAbstractButton *b = CalcIstsRG->button(ParamSet.Raschet.CalcIsts))
        b->setChecked(true);
    TeploPoteriCBox->setCurrentIndex(ParamSet.TeploPoteri.TeploPoteriType);
    TochnostTeploPoteriEdit->setText(loc.toString(ParamSet.RasPoteri.RasTeploPoteri_Tochnost, 'f', 1));
    PadTempCBox->setChecked(ParamSet.RasPoteri.PadTemp);
    NormCB->setChecked(ParamSet.RasPoteri.SolveNorm);
    RaschCB->setChecked(ParamSet.RasPoteri.SolveRas);
    IsCalcRUtechCB->setChecked(ParamSet.Raschet.IsCalcRUtech);
    UtechKoefEdit->setText(loc.toString(ParamSet.Raschet.UtechKoef, 'g', 15));
    // Brings the tabs in line with the boxes just set, then the first page is selected last so
    // that adding a page cannot leave another one in front.
    PadTempCBoxClick();
    NaznFiltrCBoxClick();
    Pages->setCurrentWidget(MainTS);
}

void TRasParamsForm::PadTempCBoxClick()
{
    ShowTabPage(Pages, TeploPoteriTS, QStringLiteral("Тепловые потери"), PadTempCBox->isChecked());
}

void TRasParamsForm::NaznFiltrCBoxClick()
{
    // The list is filled at the first tick and then kept, so the checked purposes survive
    // switching the filter off and on again.
    if (NaznFiltrCBox->isChecked() && NaznCLB->count() == 0)
        FillCheckList(NaznCLB, QStringLiteral("Nazn"), 1, QStringLiteral("Cap"));
    ShowTabPage(Pages, NaznTS, QStringLiteral("Назначение"), NaznFiltrCBox->isChecked());
}

void TRasParamsForm::NaznIdsStr(QString &Ids) const
{
    Ids = CheckedIdsStr(NaznFiltrCBox->isChecked(), NaznCLB);
}

// Works in a fixed order: parse, copy the old settings if they are to return, write, save if
// asked, recalculate, close with 6.
void TRasParamsForm::OkBtnClick()
{
    // Every number parsed before anything is written.
    const QLocale loc;
    bool ok1 = false, ok2 = false, ok3 = false;
    const double tochnost = loc.toDouble(TochnostRaschetEdit->text().trimmed(), &ok1);
    const double tpTochnost = loc.toDouble(TochnostTeploPoteriEdit->text().trimmed(), &ok2);
    const double utech = loc.toDouble(UtechKoefEdit->text().trimmed(), &ok3);
    // The accuracy must be above zero; the negated comparison also turns away a NaN. The other two
    // numbers need only parse, so zero passes for them.
    if (!ok1 || !ok2 || !ok3 || !(tochnost > 0)) {
        ShowMessage(QStringLiteral("Не верно заданы параметры!"));
        return;
    }
    // Taken before the first write below, or the copies would already hold the new values.
    if (!EditParamsCB->isChecked()) {
        BackSettings = true;
        BackCopies = {true, ParamSet.Raschet, ParamSet.TeploPoteri, ParamSet.RasPoteri};
    }
    TRaschetParams &r = ParamSet.Raschet;
    r.Ras_Tochnost = tochnost;
    r.LetRezhim = LetRezhimCBox->isChecked();
    // checkedId gives -1 when no button is checked, and quint8(-1) would be 255; the lower bound
    // makes it 0. The loss type below is guarded in the same way against an empty combo box.
    r.CalcIsts = quint8(std::max(0, CalcIstsRG->checkedId()));
    r.IsCalcRUtech = IsCalcRUtechCB->isChecked();
    r.UtechKoef = utech;
    ParamSet.RasPoteri.PadTemp = PadTempCBox->isChecked();
    ParamSet.RasPoteri.RasTeploPoteri_Tochnost = tpTochnost;
    ParamSet.TeploPoteri.TeploPoteriType = quint8(std::max(0, TeploPoteriCBox->currentIndex()));
    // The two recalculation choices are stored only when saving. RecalcHeatLosses reads the boxes
    // themselves, so they count for this run in both cases.
    if (EditParamsCB->isChecked()) {
        ParamSet.RasPoteri.SolveNorm = NormCB->isChecked();
        ParamSet.RasPoteri.SolveRas = RaschCB->isChecked();
        SaveParamSet();
    }
    RecalcHeatLosses();
    done(6);
}

// Sends one server call per chosen source with the same parameters. Nothing is sent when the
// temperature drop is off or when neither kind of loss is ticked.
void TRasParamsForm::RecalcHeatLosses()
{
    if (!ParamSet.RasPoteri.PadTemp)
        return;
    const bool norm = NormCB->isChecked(), rasch = RaschCB->isChecked();
    if (!norm && !rasch)
        return;
    // Both kinds give 10, the normative alone 1, the calculated alone 0; neither has already
    // returned above.
    const int mode = norm && rasch ? 10 : norm ? 1 : 0;
    ShowWait();
    // The wait window has to go on failure too, so the outer handler hides it and passes the
    // exception on.
    try {
        const TIstsList ists = ObjectsManadger->GetIstoks(ParamSet.Raschet.CalcIsts, ObjectsManadger->ActiveIstok);
        QJsonObject o{{QStringLiteral("CurrTemp"), TempRezhim.Tn},
                      {QStringLiteral("IsSetTemp"), ParamSet.RasPoteri.SetTemp},
                      {QStringLiteral("UsredTempVozduh"), 0},
                      {QStringLiteral("UsredTempGrunt"), 0},
                      {QStringLiteral("TempPomesch"), ParamSet.TeploPoteri.TempVozdPomezh},
                      {QStringLiteral("TempPodval"), ParamSet.TeploPoteri.TempVozdPodval},
                      {QStringLiteral("DefYear"), ParamSet.RasPoteri.UchVvod},
                      {QStringLiteral("WithRashod"), ParamSet.RasPoteri.TPNullRash},
                      {QStringLiteral("TempHV"), 0},
                      {QStringLiteral("B"), ParamSet.TeploPoteri.DolMasRash},
                      {QStringLiteral("KUtech"), ParamSet.Raschet.UtechKoef},
                      {QStringLiteral("TemperP"), 0},
                      {QStringLiteral("TemperO"), 0},
                      {QStringLiteral("KolChasov"), 0},
                      {QStringLiteral("NeedSys"), ParamSet.TeploPoteri.NeedSys},
                      {QStringLiteral("NeedVirtual"), false}};
        const QString json = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        for (const TIstokRec &ist : ists) {
            // A failure of one source is reported by its name, and the loop goes on with the next.
            try {
                // Fresh variables for each source, so a change made through VarRef would not carry
                // over to the next call.
                int id = ist.Id, net = ObjectsManadger->ActiveNetwork.Id, m = mode;
                DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {0, VarRef(id), VarRef(net), QString(), json, VarRef(m)});
            } catch (const std::exception &) {
                if (MsgForm)
                    MsgForm->AddMsg(QStringLiteral("Не произведен перерасчет ТП для источника: ") + ist.Cap + QStringLiteral("!"), lmtError, true);
            }
        }
    } catch (...) {
        HideWait();
        throw;
    }
    HideWait();
}
