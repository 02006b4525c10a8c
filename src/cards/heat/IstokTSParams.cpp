/*
 * Edits one record of cdsDop, keyed by IdIstok and IdNetwork, and works out two of its fields from
 * server totals and point coordinates. FormShow opens the record through OpenRecord, fills the
 * edits and keeps each text in Loaded; btnOkClick compares the edits with Loaded and hands the
 * differences to WriteSourceRecord. GenerateSBClick puts its results into the RadiusG and RadiusQ
 * edits, so they reach the record by that same comparison. IdIstok, IdNetwork and AccEdit have to
 * be set before FormShow, which reads all three.
 */
#include "cards/heat/IstokTSParams.h"
#include "cards/common/VLPassportForm.h"
#include "cards/heat/SourcePeriods.h"
#include "geo/SystemCoordinates.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString TSNumber(double V)
{
    // 15 significant digits hide binary rounding noise: 0.1 shows as 0.1 in the user's format, not
    // as 0.1000000000000000055.
    return QLocale().toString(V, 'g', 15);
}

// A text of a number edit as a number; an empty text is 0.
bool TSValue(const QString &Text, double &V)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        V = 0;
        return true;
    }
    bool ok = false;
    V = QLocale().toDouble(t, &ok);
    // QLocale also reads words such as "inf" and "nan" as numbers; the finite test refuses them.
    return ok && std::isfinite(V);
}

} // namespace

TIstokTSForm::TIstokTSForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("IstokTSForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    btnOk->setToolTip(QStringLiteral("Запомнить изменения и закрыть форму"));
    btnCancel->setToolTip(QStringLiteral("Отменить изменения и закрыть форму"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto line = [this](bool ReadOnly) {
        auto *e = new QLineEdit(this);
        if (ReadOnly) {
            e->setReadOnly(true);
            e->setText(QStringLiteral("0"));
        } else {
            TVLPassportForm::FloatField(e);
        }
        return e;
    };
    // The first string is the record's column and also makes the control's name (TempOZPP gives
    // TempOZPPEdit). TTSField keeps the bare pointer, which stays valid because string literals
    // outlive this local array.
    const std::pair<const char *, const char *> stored[] = {
        {"TempOZPP", "Cр. температура теплоносителя за ОЗП, °С: под."},
        {"TempOZPO", "Cр. температура теплоносителя за ОЗП, °С: обр."},
        {"OZPChasov", "продолжительность ОЗП, дни"},
        {"PriceTE", "Себестоимость ТЭ без НДС, руб./ГКал"},
        {"NVV", "Необходимая валовая выручка без НДС, руб./ГКал"},
        {"RashodG", "Удельный расход газа на произ-во ТЭ, тыс.м3/ГКал"},
        {"RashodE", "Удельный расход э/э на произв-во ТЭ, кВт*ч/Гкал"},
        {"DolyaSN", "Доля собственных нужд от производства, %"},
        {"DolyaPr", "Переменная составляющая собственных нужд"},
        {"ZarPlata", "Среднемесячная ЗП рабочего, руб./мес."},
        {"KapRem", "Норматив на капитальный ремонт, %"},
        {"TekRem", "Норматив на текущий ремонт, %"},
        {"TarifPrice", "Тариф на топливо без НДС, руб./тыс. м3"},
        {"TarifEnergy", "Тариф на ЭЭ без НДС, руб./(кВт*ч)"},
        {"DopustGP", "Допустимые гидравлические потери, мм/м"},
        {"RadiusQ", "Радиус (от нагрузок факт.), км"},
        {"RadiusG", "Радиус (гидравлический, факт.), км"},
    };
    for (const auto &[field, caption] : stored) {
        const bool readOnly = qstrcmp(field, "RadiusQ") == 0 || qstrcmp(field, "RadiusG") == 0;
        QLineEdit *e = line(readOnly);
        e->setObjectName(QString::fromLatin1(field) + QStringLiteral("Edit"));
        Fields.append({field, QString::fromUtf8(caption), e, QString()});
        form->addRow(QString::fromUtf8(caption), e);
    }
    top->addLayout(form);
    auto *calc = new QGroupBox(this);
    auto *cf = new QFormLayout(calc);
    // Addresses of the members, so that the loop below can create each edit and assign it in one
    // place. These edits stay out of Fields and are therefore neither loaded nor written.
    const std::pair<QLineEdit **, const char *> computed[] = {
        {&QSummPlanEdit, "Суммарная нагрузка плановая, МКал"},
        {&QSummFactEdit, "Суммарная нагрузка фактическая, МКал"},
        {&MaxVectorEdit, "Вектор к максимально удаленному от источника потребителю, км"},
        {&UdSrGidrPoteriEdit, "Средневзвешенные уд. гидр. потери, мм/м"},
        {&RSummLEdit, "Суммарная длина трубопроводов, км"},
        {&RGidrKoefEdit, "Коэффициент"},
    };
    for (const auto &[edit, caption] : computed) {
        *edit = line(true);
        cf->addRow(QString::fromUtf8(caption), *edit);
    }
    GenerateSB = new QPushButton(QStringLiteral("Расчитать радиусы"), calc);
    GenerateSB->setObjectName(QStringLiteral("GenerateSB"));
    GenerateSB->setToolTip(QStringLiteral("Выполнить расчет радиусов источника"));
    // Without this, Enter in an edit could press the button and start the calculation, as buttons
    // in a QDialog are auto-default.
    GenerateSB->setAutoDefault(false);
    cf->addRow(GenerateSB);
    top->addWidget(calc);
    top->addLayout(ButtonRow());
    connect(GenerateSB, &QPushButton::clicked, this, [this] { GenerateSBClick(); });
}

// Finds an edit by its column name, nullptr for an unknown one. GenerateSBClick uses the result
// unchecked, so the names it passes must stay in the constructor's table.
QLineEdit *TIstokTSForm::Edit(const char *Field) const
{
    for (const TTSField &f : Fields)
        if (qstrcmp(f.Field, Field) == 0)
            return f.Edit;
    return nullptr;
}

void TIstokTSForm::OpenRecord()
{
    // cdsDop is shared with other forms, so whatever it still holds is closed before the server is
    // asked for this record.
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 2});
    DM->cdsDop.Open();
}

void TIstokTSForm::FormShow()
{
    TClientDataSet &ds = DM->cdsDop;
    try {
        OpenRecord();
        TCloseOnExit closer{ds};
        for (TTSField &f : Fields) {
            // A source with no record yet shows zeros. They go into Loaded as well, so they count
            // as unchanged and btnOkClick does not write them.
            f.Edit->setText(ds.IsEmpty() ? QStringLiteral("0") : TSNumber(ds.FieldByName(f.Field).AsFloat()));
            f.Loaded = f.Edit->text();
        }
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    // Applied after a failed load too, so the form never keeps the editable state of its
    // constructor when AccEdit is below 2.
    const bool may = AccEdit >= 2;
    for (TTSField &f : Fields)
        if (qstrcmp(f.Field, "RadiusQ") != 0 && qstrcmp(f.Field, "RadiusG") != 0)
            f.Edit->setReadOnly(!may);
    GenerateSB->setEnabled(may);
    btnOk->setEnabled(may);
}

void TIstokTSForm::GenerateSBClick()
{
    QLineEdit *dopust = Edit("DopustGP");
    double dopustGP = 0;
    if (!TSValue(dopust->text(), dopustGP)) {
        ShowMessage(QStringLiteral("Некорректное значение поля \"Допустимые гидравлические потери, мм/м\"!"));
        dopust->setFocus();
        return;
    }
    double L = 0, dMax = 0, qFact = 0, qPlan = 0, iAvg = 0;
    try {
        // Lives until the end of the try block and is also destroyed when an exception leaves it,
        // so it has ended before the messages below appear.
        TWaitScope wait;
        // Local copies, because VarRef hands the call a reference; the form's own keys stay as
        // they are.
        int istok = IdIstok, network = IdNetwork;
        L = DM->AppServer(QStringLiteral("RadiusTeplo"), {0, VarRef(istok), VarRef(network), 0, 0, 0, 0, 0, 2}).toDouble() / 1000;
        RSummLEdit->setText(TSNumber(L));
        TClientDataSet &rows = DM->cdsSpisok;
        rows.Close();
        double a = 0, b = 0, c = 0, d = 0;
        DM->AppServer(QStringLiteral("RadiusTeplo"), {istok, VarRef(istok), VarRef(network), 1, VarRef(a), VarRef(b), VarRef(c), VarRef(d), 1});
        rows.Open();
        TCloseOnExit closer{rows};
        // The server's distance is the starting maximum, so a source without rows still has one.
        dMax = d;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const TRealPoint p1{rows.FieldByName("Xi").AsFloat(), rows.FieldByName("Yi").AsFloat()};
            const TRealPoint p2{rows.FieldByName("X").AsFloat(), rows.FieldByName("Y").AsFloat()};
            // Metres to km: without ViewSystemCoord, points 3000 and 4000 apart along the axes
            // give hypot 5000, that is 5 km.
            const double D = (ViewSystemCoord ? ViewSystemCoord->Distance(TRealPoint{0, 0}, p1, p2) : std::hypot(p1.X - p2.X, p1.Y - p2.Y)) / 1000;
            dMax = std::max(dMax, D);
        }
        double e = 0, f = 0;
        DM->AppServer(QStringLiteral("RadiusTeplo"), {0, VarRef(istok), VarRef(network), 0, 0, 0, VarRef(e), VarRef(f), 5});
        qFact = e;
        qPlan = f;
        QSummPlanEdit->setText(TSNumber(qPlan));
        QSummFactEdit->setText(TSNumber(qFact));
        MaxVectorEdit->setText(TSNumber(dMax));
        iAvg = DM->AppServer(QStringLiteral("RadiusTeplo"), {0, VarRef(istok), VarRef(network), 0, 0, 0, 0, 0, 4}).toDouble();
        UdSrGidrPoteriEdit->setText(TSNumber(iAvg));
        // The length may be 0 here, as the test for missing data comes after the figures are
        // shown; hence the guard on the division.
        RGidrKoefEdit->setText(L != 0 ? TSNumber(dMax / L) : QStringLiteral("0"));
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
        return;
    }
    // The mean loss and the planned load are divisors below. The totals set above stay on display,
    // while both radius edits keep their former texts.
    if (L == 0 || iAvg == 0 || qPlan == 0) {
        ShowMessage(QStringLiteral("Недостаточно данных для расчета радиусов!"));
        return;
    }
    // Dmax is in km already: the hydraulic radius is the allowed over the mean loss times it.
    Edit("RadiusG")->setText(TSNumber(dopustGP / iAvg * dMax));
    // The largest distance scaled by actual over planned load; the load unit cancels out. With 3
    // km, 80 actual and 120 planned the radius is 2 km.
    Edit("RadiusQ")->setText(TSNumber(dMax * qFact / qPlan));
}

void TIstokTSForm::btnOkClick()
{
    if (AccEdit < 2)
        return;
    // Collected first and written in one call after the loop, so a bad text in a later field
    // cannot leave earlier ones stored.
    QMap<QString, QVariant> writes;
    for (const TTSField &f : Fields) {
        // Texts are compared, not numbers: a stored value with more than 15 digits is not written
        // back rounded merely because it was shown.
        if (f.Edit->text() == f.Loaded)
            continue;
        double v = 0;
        if (!TSValue(f.Edit->text(), v)) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(f.Caption));
            f.Edit->setFocus();
            return;
        }
        // An emptied edit arrives here as 0, since TSValue reads an empty text so.
        writes.insert(QString::fromLatin1(f.Field), v);
    }
    if (!writes.isEmpty()
        && !WriteSourceRecord(DM->cdsDop, QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 2}, writes,
                              QStringLiteral("Проблемы с записью данных в таблицу \"Источники\"")))
        return;
    // Reached with nothing changed as well; the form then closes without a write.
    accept();
}
