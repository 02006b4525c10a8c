/*
 * Shows a source's pump group as editable values beside a head-flow chart, and writes back the
 * values that differ from those loaded. FormShow reads three datasets, keeping the group's texts
 * in fFields and the source's heads and flow in fSource. BuildCurves parses the edits over a copy
 * of fSource and passes the result to BuildSourcePumpChart. That computation fills LastChart,
 * which is drawn, and Kept, from which the orifice text is made, so the orifice follows the last
 * build and not what has been typed since. OK parses the changed edits again and sends them in one
 * call.
 */
#include "cards/heat/IstNasosGroup.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/ChartCopy.h"
#include "cards/common/VLPassportForm.h"
#include "cards/heat/SourcePeriods.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QPushButton>
#include <QScatterSeries>
#include <QToolButton>
#include <QValueAxis>
#include <QXYSeries>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A null gives an empty text, which EditNumber turns back into "no value", so a missing number
// never becomes 0 on its way through the dialog. Fifteen significant digits show a stored 0.1 as
// 0.1, without binary rounding noise.
QString PumpNumber(const TField &F)
{
    return F.IsNull() ? QString() : QLocale().toString(F.AsFloat(), 'g', 15);
}

// Keeps null apart from a stored 0, a difference that the optional members of TSourcePumpInput
// rely on.
std::optional<double> FieldNumber(const TField &F)
{
    return F.IsNull() ? std::nullopt : std::optional<double>(F.AsFloat());
}

} // namespace

// Builds the widgets and connections without reading data: the ids that the request needs are
// assigned after construction.
TIstNasosForm::TIstNasosForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("TIstNasosForm"));
    setWindowTitle(QStringLiteral("Насосная группа"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(860, 620);
    btnOk->setToolTip(QStringLiteral("Запомнить изменения и закрыть форму"));
    btnCancel->setToolTip(QStringLiteral("Отменить изменения и закрыть форму"));
    auto *top = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    // The order of these rows is a contract: BuildCurves pairs fFields with its targets by index.
    // A row added, removed or moved here needs the same change there.
    const struct
    {
        QLineEdit **Edit;
        const char *Name, *Field, *Caption;
        int Kind;   // 0 number, 1 text, 2 digits
    } edits[] = {
        {&DBEdit7, "DBEdit7", "Napor", "Макс. напор насоса на холостом ходу, м", 0},
        {&DBEdit35, "DBEdit35", "Nominal", "Номинальный расход, т/ч", 0},
        {&DBEdit12, "DBEdit12", "Sopr", "Сопр. рабочего колеса, м·ч²/т²", 0},
        {&DBEdit14, "DBEdit14", "Marki", "Марки насосов", 1},
        {&DBEdit8, "DBEdit8", "Kol", "Кол-во", 2},
    };
    for (const auto &e : edits) {
        // The table holds the address of each member pointer, so this one assignment sets both the
        // member and the local name. The Field pointers kept in fFields outlive the table because
        // they point to string literals.
        auto *edit = *e.Edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(e.Name));
        if (e.Kind == 0)
            TVLPassportForm::FloatField(edit);
        else if (e.Kind == 2)
            TVLPassportForm::DigitsField(edit);
        form->addRow(QString::fromUtf8(e.Caption), edit);
        fFields.append({e.Field, QString::fromUtf8(e.Caption), edit, QString()});
    }
    SposCBox = new QComboBox(this);
    SposCBox->setObjectName(QStringLiteral("SposCBox"));
    // The item's position is the stored value of "Schem": 0 for parallel, 1 for series. Reordering
    // the items would change the meaning of saved records.
    SposCBox->addItems({QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")});
    form->addRow(QStringLiteral("Схема включения"), SposCBox);
    left->addLayout(form);
    NasCBox = new QCheckBox(QStringLiteral("метка харак. насос. группы"), this);
    NasCBox->setChecked(true);
    NetCBox = new QCheckBox(QStringLiteral("метка харак. сети"), this);
    NetCBox->setChecked(true);
    AbsCBox = new QCheckBox(QStringLiteral("Абс. напоры"), this);
    left->addWidget(NasCBox);
    left->addWidget(NetCBox);
    left->addWidget(AbsCBox);
    CalcBtn = new QToolButton(this);
    CalcBtn->setObjectName(QStringLiteral("CalcBtn"));
    CalcBtn->setText(QStringLiteral("Построить"));
    CalcBtn->setToolTip(QStringLiteral("Построить график"));
    CentrShaibBtn = new QPushButton(QStringLiteral("Центральная шайба"), this);
    CentrShaibBtn->setObjectName(QStringLiteral("CentrShaibBtn"));
    CentrShaibBtn->setToolTip(QStringLiteral("Вычислить диаметр центральной дроссельной шабы"));
    CentrShaibBtn->setAutoDefault(false);
    left->addWidget(CalcBtn);
    left->addWidget(CentrShaibBtn);
    left->addStretch();
    PrintBtn = new QPushButton(QStringLiteral("Печать"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setAutoDefault(false);
    // The base dialog supplies the row with its own buttons; looking up btnOk puts the print
    // button just before it wherever it stands.
    QHBoxLayout *buttons = ButtonRow();
    buttons->insertWidget(buttons->indexOf(btnOk), PrintBtn);
    left->addLayout(buttons);
    top->addLayout(left);

    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Характеристика группы насосов"));
    chart->legend()->hide();
    // The chart takes ownership of a series when it is added, so the member pointers are plain
    // references that live as long as the chart.
    const auto line = [chart](QColor Colour, int Width) {
        auto *s = new QLineSeries;
        QPen pen(Colour);
        pen.setWidth(Width);
        s->setPen(pen);
        chart->addSeries(s);
        return s;
    };
    Series1 = line(QColor(0, 128, 0), 2);
    Series3 = line(QColor(0, 0, 128), 1);
    Series6 = line(QColor(128, 128, 255), 1);
    Series2 = line(QColor(255, 0, 0), 2);
    const auto bubbles = [chart](QColor Colour) {
        auto *s = new QScatterSeries;
        s->setColor(Colour);
        // Qt replaces "@yPoint" with the point's Y value, so each mark is labelled with its head.
        s->setPointLabelsFormat(QStringLiteral("@yPoint"));
        s->setPointLabelsVisible(true);
        chart->addSeries(s);
        return s;
    };
    Series4 = bubbles(QColor(0, 128, 0));
    Series5 = bubbles(QColor(255, 0, 0));
    Series7 = bubbles(QColor(128, 128, 255));
    auto *x = new QValueAxis;
    x->setTitleText(QStringLiteral("Расход, т/ч"));
    x->setRange(0, 24);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("Напор, м"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Runs after the series and both axes have been added, because Qt attaches a series only to an
    // axis of the same chart. A series added below this loop would not be scaled to the axes.
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    top->addWidget(Chart1, 1);

    // The scheme box and the absolute heads box have no handler here: a change in them takes
    // effect at the next build. The two mark boxes merely show or hide points already computed.
    connect(CalcBtn, &QToolButton::clicked, this, [this] { BuildCurves(); });
    connect(CentrShaibBtn, &QPushButton::clicked, this, [this] { CentrShaibBtnClick(); });
    connect(NasCBox, &QCheckBox::clicked, this, [this] { NasCBoxClick(); });
    connect(NetCBox, &QCheckBox::clicked, this, [this] { NetCBoxClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
}

void TIstNasosForm::OpenRecords()
{
    // The datasets are shared through DM and may still be open from other use, so they are closed
    // before the request that prepares their new contents.
    for (TClientDataSet *ds : {&DM->cdsDop, &DM->cdsUchInfo, &DM->cdsPotrInfo})
        ds->Close();
    // btnOkClick repeats this argument list when it writes; the two must stay equal for the save
    // to reach the row that was shown. After the call cdsDop holds the source, cdsUchInfo the
    // heads and cdsPotrInfo the group.
    DM->AppServer(QStringLiteral("GetIstokInfo"), {IdIstok, 0, IdNetwork, 1, 4});
    for (TClientDataSet *ds : {&DM->cdsDop, &DM->cdsUchInfo, &DM->cdsPotrInfo}) {
        ds->Open();
        ds->First();
    }
}

void TIstNasosForm::FormShow()
{
    try {
        OpenRecords();
        // The guards last until the end of the try block, so everything needed later is copied out
        // here: texts into fFields, numbers into fSource. BuildCurves below does not touch the
        // datasets.
        TCloseOnExit c1{DM->cdsDop}, c2{DM->cdsUchInfo}, c3{DM->cdsPotrInfo};
        TClientDataSet &group = DM->cdsPotrInfo, &heads = DM->cdsUchInfo, &source = DM->cdsDop;
        for (TPumpField &f : fFields) {
            if (group.IsEmpty())
                f.Edit->clear();
            else if (qstrcmp(f.Field, "Marki") == 0 || qstrcmp(f.Field, "Kol") == 0)
                f.Edit->setText(group.FieldByName(f.Field).AsString());
            else
                f.Edit->setText(PumpNumber(group.FieldByName(f.Field)));
            // Taken back from the edit, not from the field, so that the comparison in btnOkClick
            // is between two texts of the same widget and an untouched edit counts as unchanged.
            f.Loaded = f.Edit->text();
        }
        // Without a group row the scheme counts as 0, the same as the first item, so leaving the
        // box alone writes nothing. A stored 1 selects series; other values show as parallel.
        fLoadedSchem = group.IsEmpty() ? 0 : group.FieldByName("Schem").AsInteger();
        SposCBox->setCurrentIndex(fLoadedSchem == 1 ? 1 : 0);
        fSource.NaporP = FieldNumber(heads.FieldByName("NaporP"));
        fSource.NaporO = FieldNumber(heads.FieldByName("NaporO"));
        fSource.RashodP = FieldNumber(heads.FieldByName("RashodP"));
        fSource.Geo = source.FieldByName("Geo").AsFloat();
        fSource.SoprSP = FieldNumber(source.FieldByName("SoprSP"));
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    // Stands after the try block so that access is applied even when reading failed. The curves
    // are then built from whatever was filled before the error.
    fAcc = GetAccType(QStringLiteral("Kot_Dat_Nas"), IdKontur);
    QList<QWidget *> controls;
    for (const TPumpField &f : fFields)
        controls << f.Edit;
    // The check boxes and the build and print buttons are left out of the list, so a user without
    // write access can still change the view, rebuild and print.
    controls << SposCBox;
    TElemCardForm::SetAccess(controls, fAcc);
    btnOk->setEnabled(fAcc >= 2);
    BuildCurves();
}

// An empty text succeeds with V reset, so callers must tell "no value" from "bad value" by the
// optional and the result together. V is left as it was when the text is refused.
bool TIstNasosForm::EditNumber(const TPumpField &F, std::optional<double> &V)
{
    const QString t = F.Edit->text().trimmed();
    if (t.isEmpty()) {
        V.reset();
        return true;
    }
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    // The finite test matters because a text can parse without error and still give infinity or
    // NaN, which would spoil the curves or be saved.
    if (!ok || !std::isfinite(v)) {
        ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(F.Caption));
        F.Edit->setFocus();
        return false;
    }
    V = v;
    return true;
}

// A refused text returns before anything is computed, so the chart on screen, LastChart and Kept
// stay those of the previous build.
void TIstNasosForm::BuildCurves()
{
    // Works on a copy: fSource keeps the source's values as read, and the typed group values never
    // mix into it.
    TSourcePumpInput in = fSource;
    // Parallel to the edits table of the constructor: head, nominal flow, resistance, brands,
    // count. The null entry skips the brands, which are text and take no part in the computation.
    std::optional<double> *targets[] = {&in.H0, &in.Gnom, &in.S, nullptr, &in.Kol};
    for (int i = 0; i < fFields.size(); ++i)
        if (targets[i] && !EditNumber(fFields[i], *targets[i]))
            return;
    in.Series = SposCBox->currentIndex() == 1;
    in.AbsHeads = AbsCBox->isChecked();
    {
        // The inner block ends the wait scope before the error message below, so the message box
        // does not open while the wait is still on.
        TWaitScope wait;
        LastChart = BuildSourcePumpChart(in, Kept);
        // The cast holds because the constructor adds nothing but line and scatter series, and
        // both derive from QXYSeries. A series of another type would break this loop and the one
        // that measures the heads.
        for (QAbstractSeries *s : Chart1->chart()->series())
            static_cast<QXYSeries *>(s)->clear();
        const auto fill = [](QXYSeries *S, const std::vector<TChartPoint> &Points) {
            for (const TChartPoint &p : Points)
                S->append(p.X, p.Y);
        };
        fill(Series1, LastChart.Group);
        fill(Series3, LastChart.Throttled);
        fill(Series6, LastChart.AfterBoiler);
        fill(Series2, LastChart.Network);
        // A point's size follows its radius on the head axis.
        const auto bubble = [](QScatterSeries *S, const std::vector<TChartBubble> &Points) {
            for (const TChartBubble &b : Points) {
                S->append(b.X, b.Y);
                // A radius of 2 gives 8 + 2 * 4 = 16 pixels; a radius of 10 would give 48 and is
                // cut to 40. Qt keeps one marker size per series, so the last point sets it.
                S->setMarkerSize(std::clamp(8 + std::fabs(b.R) * 4, 8.0, 40.0));
            }
        };
        bubble(Series4, LastChart.GroupPoint);
        bubble(Series5, LastChart.NetworkPoint);
        bubble(Series7, LastChart.AfterPoint);
        Series4->setVisible(NasCBox->isChecked());
        Series5->setVisible(NetCBox->isChecked());
        Series7->setVisible(NetCBox->isChecked());
        const auto axes = Chart1->chart()->axes();
        // The head axis takes in zero and reaches at least 1, so empty curves still give a valid
        // range of 0 to 1.05. The top gets 5 % of room: a highest head of 40 ends the axis at 42.
        // Hidden marks count too, so toggling them does not call for new scaling.
        double lo = 0, hi = 1;
        for (QAbstractSeries *s : Chart1->chart()->series())
            for (const QPointF &p : static_cast<QXYSeries *>(s)->points()) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
        for (QAbstractAxis *a : axes)
            if (auto *v = qobject_cast<QValueAxis *>(a))
                v->orientation() == Qt::Horizontal ? v->setRange(0, LastChart.AxisMax) : v->setRange(lo, hi * 1.05);
    }
    if (!LastChart.Error.isEmpty())
        ShowMessage(LastChart.Error);
}

void TIstNasosForm::NasCBoxClick()
{
    Series4->setVisible(NasCBox->isChecked());
    Series7->setVisible(NasCBox->isChecked());
}

void TIstNasosForm::NetCBoxClick()
{
    Series5->setVisible(NetCBox->isChecked());
}

void TIstNasosForm::CentrShaibBtnClick()
{
    ShowMessage(CentralOrificeText(Kept));
}

// Collects and checks all changes before the single write, so a bad value in a later field leaves
// the earlier ones unsaved too.
void TIstNasosForm::btnOkClick()
{
    // Repeats the condition that enables btnOk, which keeps the save closed to read-only users if
    // this method is reached without the button.
    if (fAcc < 2)
        return;
    QMap<QString, QVariant> writes;
    for (const TPumpField &f : fFields) {
        // Compares texts, not numbers. An untouched field is not written, so a stored value with
        // more than fifteen digits is not rounded by opening and saving; "5,0" typed over "5"
        // counts as a change.
        if (f.Edit->text() == f.Loaded)
            continue;
        if (qstrcmp(f.Field, "Marki") == 0) {
            writes.insert(QString::fromLatin1(f.Field), f.Edit->text());
            continue;
        }
        std::optional<double> v;
        if (!EditNumber(f, v))
            return;
        // The count must be a whole number from 0 to 255: 2.5 and 256 are refused, while an empty
        // text passes and is written as null. BuildCurves does not apply this limit.
        if (qstrcmp(f.Field, "Kol") == 0 && v && (*v < 0 || *v > 255 || *v != std::trunc(*v))) {
            ShowMessage(QStringLiteral("Некорректное значение поля \"%1\"!").arg(f.Caption));
            f.Edit->setFocus();
            return;
        }
        // An invalid QVariant stands for null, so clearing a number clears the stored value. The
        // count goes as an integer, the others as doubles.
        writes.insert(QString::fromLatin1(f.Field), !v ? QVariant() : qstrcmp(f.Field, "Kol") == 0 ? QVariant(int(*v)) : QVariant(*v));
    }
    const int schem = SposCBox->currentIndex();
    // The index is negative when the box has no selection, and then the stored scheme is left
    // alone.
    if (schem >= 0 && schem != fLoadedSchem)
        writes.insert(QStringLiteral("Schem"), schem);
    // The group's row is the third of those the call positions.
    if (!writes.isEmpty()
        && !WriteSourceRecord(DM->cdsPotrInfo, QStringLiteral("GetIstokInfo"), {IdIstok, 0, IdNetwork, 1, 4}, writes,
                              QStringLiteral("Проблемы с записью данных по параметрам насосной группы!")))
        return;
    accept();
}

// Prints what is on screen: the chart as last built and the texts now in the edits, saved or not.
std::unique_ptr<TReportShablon> TIstNasosForm::Report()
{
    auto rs = std::make_unique<TReportShablon>();
    rs->LoadResource(QStringLiteral("IstNasosReport"), QStringLiteral("Насосная группа"));
    // A template object that is absent or of another type gives null from the cast and is skipped,
    // so a changed template loses that item but still prints. The texts below are treated alike.
    if (auto *pic = dynamic_cast<TReportImageObject *>(rs->FindObject(QStringLiteral("ChartPicture"))))
        pic->SetBitmap(ChartImageOnWhite(Chart1));
    const std::pair<const char *, QString> texts[] = {
        {"NetCapLab", NetCap},           {"NameIst", IstCap},         {"MaxNapor", DBEdit7->text()}, {"NominalRashod", DBEdit35->text()},
        {"Sopr", DBEdit12->text()},      {"Marka", DBEdit14->text()}, {"Kol", DBEdit8->text()},      {"Schema", SposCBox->currentText()}};
    for (const auto &[name, text] : texts)
        if (auto *t = dynamic_cast<TReportTextObject *>(rs->FindObject(QString::fromLatin1(name))))
            t->SetText(text);
    return rs;
}

void TIstNasosForm::PrintBtnClick()
{
    // Loading the template and previewing both run inside the wrapper, so an error from either
    // step goes through its handling.
    RunShowingErrors([&] { Report()->Preview(); });
}

void ShowIstNasos(QWidget *Owner, int IdIstok, int IdKontur, int IdNetwork, const QString &NetCap, const QString &IstCap)
{
    TIstNasosForm dialog(Owner);
    // The ids must be set before exec, because FormShow builds its request and its access check
    // from them. The two captions are used by the printout alone.
    dialog.IdIstok = IdIstok;
    dialog.IdKontur = IdKontur;
    dialog.IdNetwork = IdNetwork;
    dialog.NetCap = NetCap;
    dialog.IstCap = IstCap;
    dialog.exec();
}
