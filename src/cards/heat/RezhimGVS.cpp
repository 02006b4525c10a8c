/*
 * Lets the user edit the source's outlet and inlet water temperatures per period, together with
 * one climate record common to all periods; both are reached through the server call
 * "IstokNetworkParams". The constructor puts each edit into fTemps or fClimate with its field
 * name, caption and last loaded text, and loading, change detection and writing all walk these two
 * lists. The periods box calls back into SaveTemps and LoadTemps, and Periods->Shown names the
 * period whose values the edits hold, -1 for none. The three ids must be set before FormShow, as
 * ShowRezhimGVS does.
 */
#include "cards/heat/RezhimGVS.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/VLPassportForm.h"
#include "cards/heat/SourcePeriods.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// These go last in the "IstokNetworkParams" arguments and choose the operation: 8 positions the
// temperatures of one period, 9 the climate record (with period 0), and 51 answers the id of the
// period to show first.
enum : int { gvRow = 8, gvClimate = 9, gvShown = 51 };

// A NULL field reads as "0". Fifteen significant digits keep a stored 70.1 as 70.1 without binary
// tail digits, and the separator is the one QLocale uses again when WriteChanged parses the text.
QString GVSNumber(const TField &F)
{
    return F.IsNull() ? QStringLiteral("0") : QLocale().toString(F.AsFloat(), 'g', 15);
}

} // namespace

TRezhimGVSForm::TRezhimGVSForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("TRezhimGVSForm"));
    setWindowTitle(QStringLiteral("Температура ГВС"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    btnOk->setToolTip(QStringLiteral("Подтвердить изменения"));
    btnCancel->setToolTip(QStringLiteral("Отменить изменения"));
    auto *top = new QVBoxLayout(this);
    Periods = new TSourcePeriodsBox(this, TSourcePeriodModes{20, 21, 22, 23});
    Periods->SaveShown = [this] { return SaveTemps(); };
    Periods->LoadShown = [this](int IdPeriod) { LoadTemps(IdPeriod); };
    top->addWidget(Periods);
    auto *form = new QFormLayout;
    const auto number = [this](const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        TVLPassportForm::FloatField(e);
        e->setText(QStringLiteral("0"));
        return e;
    };
    // Edit is a reference to the member pointer, so the call both creates the control and fills
    // the member. Field is kept as a bare pointer, so the name must be a string literal or live as
    // long as the form.
    const auto add = [&](QFormLayout *F, QVector<TGVSField> &Into, QLineEdit *&Edit, const char *Name, const char *Field, const char *Caption) {
        Edit = number(Name);
        F->addRow(QString::fromUtf8(Caption), Edit);
        Into.append({Field, QString::fromUtf8(Caption), Edit, Edit->text()});
    };
    add(form, fTemps, TempPEdit, "TempPEdit", "Tvod_p", "Температура теплоносителя на выходе с источника, °С");
    add(form, fTemps, TempOEdit, "TempOEdit", "Tvod_o", "Температура теплоносителя на входе в источник, °С");
    top->addLayout(form);
    auto *losses = new QGroupBox(QStringLiteral("Тепловые потери"), this);
    auto *lf = new QFormLayout(losses);
    add(lf, fClimate, DBEdit7, "DBEdit7", "Veter", "Усредненная скорость ветра для региона, м/с");
    add(lf, fClimate, DBEdit19, "DBEdit19", "TempGrunt", "Усредненная температура грунта на оси заложения, °С");
    add(lf, fClimate, DBEdit16, "DBEdit16", "KoefGrunt", "Коэффициент теплопроводности грунта, Вт/(м*к)");
    add(lf, fClimate, DBEdit1, "DBEdit1", "TempHV", "Температура холодной воды, °С");
    top->addWidget(losses);
    top->addLayout(ButtonRow());
}

void TRezhimGVSForm::FormShow()
{
    fAcc = GetAccType(QStringLiteral("TempRezhim"), IdKontur);
    QList<QWidget *> edits;
    for (const QVector<TGVSField> *set : {&fTemps, &fClimate})
        for (const TGVSField &f : *set)
            edits << f.Edit;
    // Below full access the values are read only; the periods stay usable.
    TElemCardForm::SetAccess(edits, fAcc >= 2 ? 2 : 1);
    Periods->IdIstok = IdIstok;
    Periods->IdNetwork = IdNetwork;
    int periods = 0;
    try {
        TClientDataSet &climate = DM->cdsSpisok;
        climate.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, gvClimate});
        climate.Open();
        {
            // Closes the shared cdsSpisok at the end of this block, also when a field read throws.
            TCloseOnExit closer{climate};
            for (TGVSField &f : fClimate) {
                f.Edit->setText(climate.IsEmpty() ? QStringLiteral("0") : GVSNumber(climate.FieldByName(f.Field)));
                f.Loaded = f.Edit->text();
            }
        }
        DM->cdsDop.Close();
        const int first = DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, gvShown}).toInt();
        periods = Periods->FillPeriods(first);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    // The count is also still 0 when a server error was caught above, so either case ends in
    // closing the dialog.
    if (periods == 0) {
        ShowMessage(QStringLiteral("Для данного источника нет записей по текущему типу сетей!"));
        // Queued, so that the dialog is rejected from the event loop once FormShow has returned
        // and not from inside it.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
}

void TRezhimGVSForm::LoadTemps(int IdPeriod)
{
    // No period counts as shown until both edits are filled. If the server call throws halfway,
    // Shown stays -1 and SaveTemps cannot write the old texts into the wrong period.
    Periods->Shown = -1;
    if (IdPeriod < 0)
        return;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, IdPeriod, gvRow});
    ds.Open();
    TCloseOnExit closer{ds};
    for (TGVSField &f : fTemps) {
        f.Edit->setText(ds.IsEmpty() ? QStringLiteral("0") : GVSNumber(ds.FieldByName(f.Field)));
        f.Loaded = f.Edit->text();
    }
    Periods->Shown = IdPeriod;
}

// Changes are found by comparing texts, not numbers, so retyping "70" as "070" still sends 70. An
// untouched field is not sent at all, which keeps a NULL shown as "0" from being overwritten.
bool TRezhimGVSForm::WriteChanged(QVector<TGVSField> &Fields, const QVector<TServerArg> &Call, bool Spisok, const QString &Failed)
{
    QMap<QString, QVariant> writes;
    for (TGVSField &f : Fields) {
        if (f.Edit->text() == f.Loaded)
            continue;
        const QString t = f.Edit->text().trimmed();
        bool ok = true;
        // An emptied edit is sent as 0. The isfinite test refuses texts such as "inf", which Qt
        // accepts as a number.
        const double v = t.isEmpty() ? 0.0 : QLocale().toDouble(t, &ok);
        if (!ok || !std::isfinite(v)) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(f.Caption));
            f.Edit->setFocus();
            return false;
        }
        writes.insert(QString::fromLatin1(f.Field), v);
    }
    if (writes.isEmpty())
        return true;
    // Reached only after each changed text has parsed, so one bad field means nothing is sent. The
    // loaded texts move on only after success; a refused write is therefore tried again at the
    // next save.
    if (!WriteSourceRecord(Spisok ? DM->cdsSpisok : DM->cdsDop, QStringLiteral("IstokNetworkParams"), Call, writes, Failed))
        return false;
    for (TGVSField &f : Fields)
        f.Loaded = f.Edit->text();
    return true;
}

bool TRezhimGVSForm::SaveTemps()
{
    // With no period shown there is nothing to write, and that counts as success, so the caller
    // goes on.
    if (Periods->Shown < 0)
        return true;
    return WriteChanged(fTemps, {IdIstok, IdNetwork, Periods->Shown, gvRow}, false, QStringLiteral("Проблемы при записи данных температурного графика!"));
}

void TRezhimGVSForm::btnOkClick()
{
    // The climate goes first. If the temperatures are then refused, the climate is already stored,
    // and a second press skips it because its loaded texts were renewed.
    if (!WriteChanged(fClimate, {IdIstok, IdNetwork, 0, gvClimate}, true,
                      QStringLiteral("Проблемы при записи данных температурного графика (Тепловые потери)!")))
        return;
    if (!SaveTemps())
        return;
    accept();
}

void ShowRezhimGVS(QWidget *Owner, int IdIstok, int IdKontur, int IdNetwork)
{
    TRezhimGVSForm dialog(Owner);
    dialog.IdIstok = IdIstok;
    dialog.IdKontur = IdKontur;
    dialog.IdNetwork = IdNetwork;
    dialog.exec();
}
