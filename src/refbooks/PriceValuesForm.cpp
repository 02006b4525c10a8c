/*
 * Shows the costs of one price list for a pipe material and laying method, and edits them row by
 * row. The first show fills the materials, then the grid; a change in either box reads the grid
 * again. FillValuesGrid records the material and laying it read in LastMater and LastLaying, and
 * SavePriceValue stores under those keys. Grid nodes hold the stored numbers, while the index and
 * coefficient are applied only to the displayed text, so editing never picks up an adjusted cost.
 * Reading and storing share cdsDop, which CallPrices closes first.
 */
#include "refbooks/PriceValuesForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "refbooks/EditPriceValueForm.h"
#include "refbooks/PipeBookCalls.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

namespace {
// The grid's columns of the four costs (shown adjusted with the box on).
constexpr int kCostColumns[] = {1, 2, 4, 6};

// Column positions matter beyond the display: kCostColumns, kValueColumns and EditBtnClick address
// cells by index, so a column added or moved here must be followed there.
const QVector<TRefColumn> &PriceValueColumns()
{
    static const QVector<TRefColumn> c = [] {
        QVector<TRefColumn> out{{QStringLiteral("Диаметр (внутренний), мм"), 110, QStringLiteral("DiamV")},
                                {QStringLiteral("Новое строи- тельство, руб."), 100, QStringLiteral("NewBuild"), TRefColKind::Float},
                                {QStringLiteral("Кап. ремонт, руб."), 90, QStringLiteral("KapRemP"), TRefColKind::Float},
                                {QStringLiteral("Кап. ремонт, коэф."), 80, QStringLiteral("KapRemK"), TRefColKind::Float},
                                {QStringLiteral("Текущий ремонт, руб."), 90, QStringLiteral("TekRemP"), TRefColKind::Float},
                                {QStringLiteral("Текущий ремонт, коэф."), 80, QStringLiteral("TekRemK"), TRefColKind::Float},
                                {QStringLiteral("Реконструкция, руб."), 90, QStringLiteral("RekonstrP"), TRefColKind::Float},
                                {QStringLiteral("Реконструкция, коэф."), 80, QStringLiteral("RekonstrK"), TRefColKind::Float},
                                {QStringLiteral("Срок службы"), 70, QStringLiteral("WorkYears"), TRefColKind::Integer}};
        // Starts at 1, so the diameter keeps the centred default.
        for (int i = 1; i < out.size(); ++i)
            out[i].Align = Qt::AlignRight | Qt::AlignVCenter;
        return out;
    }();
    return c;
}

// The grid columns of the seven numbers in the order of TEditPriceValueForm::Values().
constexpr int kValueColumns[] = {1, 2, 4, 6, 3, 5, 7};

// Prices(var IdPrice, var IdMater, var IdDiam, var Laying, Mode) over cdsDop.
void CallPrices(int IdPrice, int IdMater, int IdDiam, int Laying, int Mode)
{
    // The ids passed below are this function's own copies, so anything the server writes back into
    // them is dropped.
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("Prices"), {VarRef(IdPrice), VarRef(IdMater), VarRef(IdDiam), VarRef(Laying), Mode});
}
} // namespace

// Rounds on decimal text instead of multiplying by 100, which could itself shift a borderline
// value. A product of exactly 0.125 has third decimal 5 and gives 0.13; 1.005 is held as 1.00499…
// and gives 1.00.
QString AdjustedCostText(double Cost, double IndDef, double RegKoef)
{
    const double v = Cost * IndDef * RegKoef;
    // An overflowed or undefined product leaves the cell blank.
    if (!std::isfinite(v))
        return QString();
    // The exact decimal expansion of the double (far more digits than a cost has); the third
    // decimal decides the half-up rounding.
    char buf[512];
    // The largest double has 309 digits before the point; with the point, 80 decimals and the
    // terminator that still fits in 512. The sign is left off here and added at the end.
    std::snprintf(buf, sizeof buf, "%.80f", std::fabs(v));
    QString digits = QString::fromLatin1(buf);
    const int point = int(digits.indexOf(u'.'));
    QString whole = digits.left(point), frac = digits.mid(point + 1, 2);
    if (digits.at(point + 3) >= u'5') {
        // Adds one hundredth to whole.frac as decimal text.
        QString all = whole + frac;
        // Carries through trailing nines. Whole 1 and frac 29 make "129", then "130", so 1.30.
        // Whole 9 and frac 99 make "000" with i at -1, the prepended 1 gives "1000", and the split
        // yields 10.00.
        int i = int(all.size()) - 1;
        while (i >= 0 && all[i] == u'9')
            all[i--] = u'0';
        if (i < 0)
            all.prepend(u'1');
        else
            all[i] = QChar(all[i].unicode() + 1);
        whole = all.left(all.size() - 2);
        frac = all.right(2);
    }
    // A small negative that rounds to zero loses its sign: -0.001 is shown as 0.00 without a
    // minus.
    const bool negative = v < 0 && (whole.toULongLong() != 0 || frac != QLatin1String("00"));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLocale().decimalPoint() + frac;
}

TPriceValuesForm::TPriceValuesForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TPriceValuesForm"));
    setWindowTitle(QStringLiteral("Стоимости руб./п.м."));
    MaterialsCB = new QComboBox(this);
    MaterialsCB->setObjectName(QStringLiteral("MaterialsCB"));
    TypesCB = new QComboBox(this);
    TypesCB->setObjectName(QStringLiteral("TypesCB"));
    // The order is part of the data: FillValuesGrid sends the item's index plus one as the laying
    // code.
    TypesCB->addItems({QStringLiteral("Канальная"), QStringLiteral("Воздушная"), QStringLiteral("Бесканальная"),
                       QStringLiteral("В подвале/тоннеле"), QStringLiteral("В помещении")});
    WithIndexCB = new QCheckBox(QStringLiteral("учитывать индекс и  рег. коэф."), this);
    WithIndexCB->setObjectName(QStringLiteral("WithIndexCB"));
    EditBtn = new QPushButton(QStringLiteral("Редактировать"), this);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->setAutoDefault(false);
    ValuesVST = new TTreeGrid(this);
    ValuesVST->setObjectName(QStringLiteral("ValuesVST"));
    SetUpRefBookGrid(ValuesVST, PriceValueColumns());
    ValuesVST->header()->setSectionsClickable(false);
    // Only the displayed text is adjusted; n keeps the stored cost. The repair coefficients and
    // service life stay as stored even with the box on.
    ValuesVST->OnGetText = [this](TTreeNode *n, int c) {
        if (WithIndexCB->isChecked() && std::find(std::begin(kCostColumns), std::end(kCostColumns), c) != std::end(kCostColumns))
            return AdjustedCostText(n->Value(c).toDouble(), IndDef, RegKoef);
        return RefBookCellText(PriceValueColumns(), n, c);
    };
    ValuesVST->OnGetHint = ValuesVST->OnGetText;
    // A double click bypasses the button, which is why EditBtnClick tests its enabled state
    // itself.
    ValuesVST->OnDblClick = [this](const TTreeHitInfo &) { RunShowingErrors([this] { EditBtnClick(); }); };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Материал труб"), MaterialsCB);
    form->addRow(QStringLiteral("Способ прокладки"), TypesCB);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(WithIndexCB);
    side->addWidget(EditBtn);
    top->addLayout(side);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(ValuesVST, 1);
    resize(900, 480);
    EditBtn->setEnabled(GetAccType(QStringLiteral("Spravochnik_Prices"), 0) == 2);
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    // A repaint is enough, since the cell texts are computed on demand from the stored values.
    connect(WithIndexCB, &QCheckBox::toggled, this, [this] { ValuesVST->viewport()->update(); });
    for (QComboBox *b : {MaterialsCB, TypesCB})
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            if (!fFilling)
                RunShowingErrors([this] { FillValuesGrid(); });
        });
}

void TPriceValuesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    // Set before reading, so a show event arriving meanwhile or later does not load the form
    // again.
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

void TPriceValuesForm::FormShow()
{
    // The grid needs a current material, so the box comes first. Its filling signals no change,
    // hence the explicit grid fill.
    FillMaterials();
    FillValuesGrid();
}

void TPriceValuesForm::FillMaterials()
{
    FillPipeMaterials(MaterialsCB);
}

void TPriceValuesForm::FillValuesGrid()
{
    // Without a material or laying there is no key to read by, so old rows are removed and no call
    // is made.
    if (MaterialsCB->currentIndex() < 0 || TypesCB->currentIndex() < 0) {
        ValuesVST->Clear();
        return;
    }
    // Kept for SavePriceValue, so a row is stored under the keys it was read with.
    LastMater = MaterialsCB->currentData().toInt();
    LastLaying = TypesCB->currentIndex() + 1;
    // Local copies let the lambda capture plain values instead of the form. Diameter 0 goes with
    // mode 10, which reads the rows.
    const int price = IdPrice, mater = LastMater, laying = LastLaying;
    // The rows' id is their diameter entry.
    FillRefBookGrid(ValuesVST, PriceValueColumns(), DM->cdsDop, [price, mater, laying] { CallPrices(price, mater, 0, laying, 10); });
}

void TPriceValuesForm::EditBtnClick()
{
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n || !EditBtn->isEnabled())
        return;
    TEditPriceValueForm d(this);
    d.DiamEdit->setText(n->Value(0).toString());
    // Must follow the order of kValueColumns and Values(): four costs, then three coefficients.
    // For example, edits[4] is KapRemKEdit and takes column 3.
    QLineEdit *const edits[] = {d.NewBuildEdit, d.KapRemPEdit, d.TekRemPEdit, d.ReconstrPEdit, d.KapRemKEdit, d.TekRemKEdit, d.ReconstrKEdit};
    // Uses the node's values, not the cell texts, so the dialog shows unadjusted costs whatever
    // the box says.
    for (int i = 0; i < 7; ++i)
        edits[i]->setText(FloatFieldText(n->Value(kValueColumns[i]).toDouble()));
    d.WorkYearsEdit->setText(QString::number(n->Value(8).toInt()));
    if (d.exec() != QDialog::Accepted)
        return;
    const int diam = n->Id;
    const QVector<double> values = d.Values();
    const int years = d.WorkYears();
    // The row is updated in place only on success; a failed save has already refilled the grid,
    // and n must not be used after that.
    if (SavePriceValue(diam, values, years)) {
        for (int i = 0; i < 7; ++i)
            ValuesVST->SetValue(n, kValueColumns[i], values[i]);
        ValuesVST->SetValue(n, 8, years);
    }
    ValuesVST->viewport()->update();
}

// Mode 12 brings the stored row for this list, material, diameter and laying into cdsDop, where it
// is changed and sent back. Errors reported by ApplyUpdates and a thrown ETextError both end in
// the shared failure path below.
bool TPriceValuesForm::SavePriceValue(int IdDiam, const QVector<double> &Values, int WorkYears)
{
    // Same order as Values, which is matched to these names by index.
    static const char *const fields[] = {"NewBuild", "KapRemP", "TekRemP", "RekonstrP", "KapRemK", "TekRemK", "RekonstrK"};
    TClientDataSet &ds = DM->cdsDop;
    QString why;
    try {
        CallPrices(IdPrice, LastMater, IdDiam, LastLaying, 12);
        ds.Open();
        // An empty answer means this diameter has no stored values yet, so a row is added instead
        // of edited.
        if (ds.IsEmpty())
            ds.Append();
        else
            ds.Edit();
        for (int i = 0; i < 7; ++i)
            ds.FieldByName(QString::fromLatin1(fields[i])).SetAsFloat(Values[i]);
        ds.FieldByName(QStringLiteral("WorkYears")).SetAsFloat(WorkYears);
        ds.Post();
        // Only 0 counts as stored; otherwise the reported errors are joined for the message.
        if (ds.ApplyUpdates(-1) == 0) {
            ds.Close();
            return true;
        }
        why = ds.LastApplyErrors().join(u'\n');
    } catch (const ETextError &e) {
        why = e.Text();
    }
    // Closes the dataset on the failure path too, before the grid is read through it again.
    ds.Close();
    // A failed store says so, and the grid shows what is stored.
    ShowMessage(why.isEmpty() ? QStringLiteral("Ошибка сохранения!") : QStringLiteral("Ошибка сохранения!\n") + why);
    FillValuesGrid();
    return false;
}
