/*
 * Asks the server for a pump group's curves and draws them as line series. The first show runs
 * FormShow, which reads the station's state into Geo, NP, NO, GFP and GFO; the excess head, the
 * direction change and the actual-flow line then work from these members. A click on Btn has
 * RequestText check the inputs and turn them into JSON, and the JSON answer becomes the chart. Id
 * and IdObject must be set between construction and the first show, because both server calls take
 * them.
 */
#include "cards/heat/NasosGraphic.h"
#include "cards/common/ChartCopy.h"
#include "cards/common/VLPassportForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPen>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The last argument of the "NasosChart" server call: FormShow asks for the state, BtnClick for the
// curves.
enum : int { kChartCurve = 0, kChartState = 1 };

// Uses the same default locale as TypedNumber, so a value the form writes into an edit can be read
// back from it: with a decimal comma 42.5 becomes "42,50".
QString Fixed2(double V)
{
    return QLocale().toString(V, 'f', 2);
}

// A typed number in the user's locale; false for a text that is none.
bool TypedNumber(const QLineEdit *Edit, double &Value)
{
    bool ok = false;
    Value = QLocale().toDouble(Edit->text().trimmed(), &ok);
    // QLocale also accepts texts such as "inf" and "nan" as numbers; JSON has no form for them, so
    // they count as bad input.
    return ok && std::isfinite(Value);
}

} // namespace

TNasosGraphicForm::TNasosGraphicForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TNasosGraphicForm"));
    setWindowTitle(QStringLiteral("Характеристика насосной группы"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // The window deletes itself on closing, so it must be created with new and no pointer to it
    // may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(684, 381);
    auto *top = new QGridLayout;
    // ReadOnly takes precedence over Digits: a read-only edit gets no input filter, since only the
    // code writes to it.
    auto edit = [this](const char *Name, const QString &Text, bool Digits, bool ReadOnly) {
        auto *e = new QLineEdit(Text, this);
        e->setObjectName(QString::fromLatin1(Name));
        if (ReadOnly)
            e->setReadOnly(true);
        else if (Digits)
            TVLPassportForm::DigitsField(e);
        else
            TVLPassportForm::FloatField(e);
        return e;
    };
    StartGEdit = edit("StartGEdit", QStringLiteral("1"), false, false);
    EndGEdit = edit("EndGEdit", QStringLiteral("3000"), false, false);
    PointsEdit = edit("PointsEdit", QStringLiteral("50"), true, false);
    HEdit = edit("HEdit", QStringLiteral("0"), false, false);
    HIzbEdit = edit("HIzbEdit", QStringLiteral("0"), false, true);
    GfPEdit = edit("GfPEdit", QStringLiteral("0"), false, true);
    GfOEdit = edit("GfOEdit", QStringLiteral("0"), false, true);
    NaporLabel = new QLabel(QStringLiteral("Напор на входе абс., м"), this);
    TypeCB = new QComboBox(this);
    TypeCB->setObjectName(QStringLiteral("TypeCB"));
    TypeCB->addItems({QStringLiteral("подающий"), QStringLiteral("обратный")});
    top->addWidget(new QLabel(QStringLiteral("Начальный расход, т/ч"), this), 0, 0);
    top->addWidget(StartGEdit, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Конечный расход, т/ч"), this), 1, 0);
    top->addWidget(EndGEdit, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Количество точек"), this), 2, 0);
    top->addWidget(PointsEdit, 2, 1);
    top->addWidget(NaporLabel, 0, 2);
    top->addWidget(HEdit, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Напор на входе изб., м"), this), 1, 2);
    top->addWidget(HIzbEdit, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Направление теплоносителя"), this), 2, 2);
    top->addWidget(TypeCB, 2, 3);
    auto *actual = new QGroupBox(QStringLiteral("Фактический расход, т/ч"), this);
    auto *af = new QFormLayout(actual);
    af->addRow(QStringLiteral("Подающий"), GfPEdit);
    af->addRow(QStringLiteral("Обратный"), GfOEdit);
    top->addWidget(actual, 0, 4, 3, 1);
    Btn = new QPushButton(QStringLiteral("Построить"), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(QStringLiteral("Построить график"));
    top->addWidget(Btn, 0, 5, 3, 1);
    auto *chart = new QChart;
    chart->legend()->setVisible(true);
    chart->setBackgroundRoundness(0);
    NasosChart = new QChartView(chart, this);
    NasosChart->setObjectName(QStringLiteral("NasosChart"));
    CopyBtn = new QPushButton(QStringLiteral("В память"), this);
    CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
    CopyBtn->setToolTip(QStringLiteral("Вставить изображение температурного графика в буфер обмена"));
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(NasosChart, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CopyBtn);
    bottom->addStretch(1);
    v->addLayout(bottom);
    // Connected only after the controls are filled: adding the items moves TypeCB from index -1 to
    // 0, which would otherwise run TypeCBChange and replace the starting texts.
    connect(HEdit, &QLineEdit::textChanged, this, [this] { HEditChange(); });
    connect(TypeCB, &QComboBox::currentIndexChanged, this, [this] { TypeCBChange(); });
    connect(Btn, &QPushButton::clicked, this, [this] { BtnClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });
}

void TNasosGraphicForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Loads once only, so hiding and showing the window again keeps what the user typed. It cannot
    // be done in the constructor, where Id and IdObject are still 0.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TNasosGraphicForm::FormShow()
{
    // VarRef arguments can be written by the call, as BtnClick relies on for its text; passing
    // copies keeps Id and IdObject as the opener set them.
    int id = Id, object = IdObject;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServer(QStringLiteral("NasosChart"), {VarRef(id), VarRef(object), QString(), kChartState});
    dop.Open();
    TCloseOnExit closer{dop};
    // With no record the members keep their zeros, and the end of the range becomes 0 + 1000 =
    // 1000.
    if (!dop.IsEmpty()) {
        Geo = dop.FieldByName("Geo").AsFloat();
        NP = dop.FieldByName("NaporP").AsFloat();
        NO = dop.FieldByName("NaporO").AsFloat();
        GFP = dop.FieldByName("RashodP").AsFloat();
        GFO = dop.FieldByName("RashodO").AsFloat();
    }
    GfPEdit->setText(Fixed2(GFP));
    GfOEdit->setText(Fixed2(GFO));
    HEdit->setText(Fixed2(NP));
    EndGEdit->setText(Fixed2(GFP + 1000));
    // setText signals only a changed text. The direct call refreshes the excess head even when the
    // head text stays the same but Geo has changed.
    HEditChange();
}

void TNasosGraphicForm::HEditChange()
{
    double h = 0;
    // Up to 15 significant digits without trailing zeros: a typed head of 42.5 with Geo 12.25
    // shows 30.25.
    HIzbEdit->setText(TypedNumber(HEdit, h) ? QLocale().toString(h - Geo, 'g', 15) : QStringLiteral("0"));
}

void TNasosGraphicForm::TypeCBChange()
{
    const bool supply = TypeCB->currentIndex() != 1;
    NaporLabel->setText(supply ? QStringLiteral("Напор на входе, м") : QStringLiteral("Напор на выходе, м"));
    // Replaces a head the user typed; the textChanged signal then recalculates the excess head
    // through HEditChange.
    HEdit->setText(Fixed2(supply ? NP : NO));
    // The range ends 1000 t/h beyond the actual flow of the chosen line, so 850 gives 1850.
    // StartGEdit is left as it is.
    EndGEdit->setText(Fixed2((supply ? GFP : GFO) + 1000));
}

QString TNasosGraphicForm::RequestText()
{
    double g1 = 0, g2 = 0, h = 0;
    bool ok = false;
    const int points = PointsEdit->text().trimmed().toInt(&ok);
    // The first bad field in this order is the one focused. Each test runs only if those before it
    // passed, so g2 is compared with a g1 already read, and with no bad field all values are set.
    // A range of 500 to 500 is refused, as is a single point.
    QLineEdit *bad = !TypedNumber(StartGEdit, g1)            ? StartGEdit
                     : !TypedNumber(EndGEdit, g2) || g2 <= g1 ? EndGEdit
                     : !ok || points < 2                      ? PointsEdit
                     : !TypedNumber(HEdit, h)                 ? HEdit
                                                              : nullptr;
    if (bad) {
        ShowMessage(QStringLiteral("Неверное значение параметра!"));
        bad->setFocus();
        return QString();
    }
    // JSON numbers use a decimal point whatever the user's locale. A return-line request may read
    // {"G1":1,"G2":1850,"H":42.5,"Tip":1,"cP":50}.
    const QJsonObject req{{QStringLiteral("G1"), g1}, {QStringLiteral("G2"), g2}, {QStringLiteral("cP"), points},
                          {QStringLiteral("H"), h}, {QStringLiteral("Tip"), TypeCB->currentIndex() == 1 ? 1 : 0}};
    return QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
}

void TNasosGraphicForm::BtnClick()
{
    QChart *chart = NasosChart->chart();
    // The old curves go before the inputs are checked, so a refused input or a failed call leaves
    // an empty chart instead of curves that do not match the inputs.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes()) {
        chart->removeAxis(a);
        // removeAxis hands the axis back to the caller, so it must be deleted here or it would
        // leak.
        delete a;
    }
    QString text = RequestText();
    if (text.isEmpty())
        return;
    TWaitScope wait;
    int id = Id, object = IdObject;
    // The variable text goes out as the request and comes back holding the answer, which is parsed
    // below. A result other than 0 means there is nothing to draw.
    if (DM->AppServer(QStringLiteral("NasosChart"), {VarRef(id), VarRef(object), VarRef(text), kChartCurve}).toInt() != 0)
        return;
    // Starting bounds lie outside the expected heads, so the first point replaces both: heads 42
    // and 55 leave lo = 42 and hi = 55.
    double lo = 1e6, hi = -1e6;
    bool any = false;
    const QJsonArray usels = QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("Usels")).toArray();
    for (const QJsonValue &u : usels) {
        const QJsonObject o = u.toObject();
        auto *s = new QLineSeries;
        // Going through QVariant gives a text whether Pipe arrives as a number or a string;
        // QJsonValue::toString would give an empty text for a number.
        s->setObjectName(QStringLiteral("S_") + o.value(QStringLiteral("Pipe")).toVariant().toString());
        s->setName(o.value(QStringLiteral("Cap")).toString());
        for (const QJsonValue &p : o.value(QStringLiteral("Points")).toArray()) {
            const double g = p.toObject().value(QStringLiteral("G")).toDouble(), h = p.toObject().value(QStringLiteral("H")).toDouble();
            lo = std::min(lo, h);
            hi = std::max(hi, h);
            any = true;
            s->append(g, h);
        }
        chart->addSeries(s);
        // The pen is read after addSeries, because the chart's theme colours a series as it is
        // added; only the width is changed here.
        QPen pen = s->pen();
        pen.setWidth(2);
        s->setPen(pen);
    }
    // The actual flow only across heads some curve reaches.
    if (any) {
        // Two points with the same flow make the vertical line: x = 850 with heads 42 to 55 runs
        // from (850, 42) to (850, 55).
        const double x = TypeCB->currentIndex() == 1 ? GFO : GFP;
        auto *gf = new QLineSeries;
        gf->setObjectName(QStringLiteral("S_GF"));
        gf->setName(QStringLiteral("Фактический расход, т/ч"));
        gf->append(x, lo);
        gf->append(x, hi);
        chart->addSeries(gf);
        QPen pen = gf->pen();
        pen.setWidth(2);
        gf->setPen(pen);
    }
    if (chart->series().isEmpty())
        return;
    // Builds axes from the series present at this moment, so it must follow the last addSeries for
    // the ranges to cover them all.
    chart->createDefaultAxes();
    for (QAbstractAxis *a : chart->axes(Qt::Horizontal)) {
        a->setTitleText(QStringLiteral("Расход, т/ч"));
        if (auto *va = qobject_cast<QValueAxis *>(a))
            va->setLabelFormat(QStringLiteral("%.1f"));
    }
}

void TNasosGraphicForm::CopyBtnClick()
{
    CopyChartOnWhite(NasosChart);
}
