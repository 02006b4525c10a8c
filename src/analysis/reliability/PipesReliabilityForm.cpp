/*
 * Shows pipe reliability results in a tree grid, with source headings and up to two rows per pipe,
 * one for each line. AddSourceRow and AddRows build TPipeNode objects that fRows owns, while the
 * tree nodes keep plain pointers to them. The grid's text and sort callbacks go back through RowOf
 * to those objects, so a row must outlive the tree node that points to it. Column numbers are the
 * shared key between ColumnCaptions, CellText, PipeRelValue and the comparison callback, so
 * inserting or moving a column means changing them together.
 */
#include "analysis/reliability/PipesReliabilityForm.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QLocale>

// The failure flow only decides whether there is a rate; its size does not enter the result. A
// flow of 0.001 with a restoration time of 8 h gives 1 / 8 = 0.125. Testing ZTime also prevents a
// division by zero.
double PipeIntVost(double PotokOtkaz, double ZTime)
{
    return PotokOtkaz > 0 && ZTime > 0 ? 1 / ZTime : 0;
}

namespace {

QString PipeRelNumber(double V, char Format, int Precision)
{
    return QLocale().toString(V, Format, Precision);
}

// The value a numeric column sorts by.
double PipeRelValue(const TPipeNode &N, int Column)
{
    // Columns 0 and 1 are text and must be handled by the caller; here they would fall into the
    // default and return VerSost, which is meant for column 10.
    switch (Column) {
    case 2: return N.aType;
    case 3: return N.Diam;
    case 4: return N.Dlina;
    case 5: return N.WorkYears;
    case 6: return N.IntOtkaz;
    case 7: return N.PotokOtkaz;
    case 8: return N.ZTime;
    case 9: return N.IntVost;
    default: return N.VerSost;
    }
}

} // namespace

TPipesReliabilityForm::TPipesReliabilityForm(QWidget *Owner)
    : TReliabilityResultBase(Owner, QStringLiteral("PipesReliabilityForm"), QStringLiteral("Надежность - Трубопроводы"), 0)
{
    QVector<TGridColumn> cols;
    const QStringList caps = ColumnCaptions();
    for (int c = 0; c < caps.size(); ++c) {
        TGridColumn col;
        col.Caption = caps.at(c);
        col.Width = c < 2 ? 160 : 110;
        if (c >= 3)
            col.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols << col;
    }
    Tree->SetColumns(cols);
    Tree->OnGetText = [this](TTreeNode *n, int c) {
        const TPipeNode *r = RowOf(n);
        return r ? CellText(*r, c) : QString();
    };
    Tree->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        st.TextColor = Qt::black;
        st.Underline = n == Tree->FocusedNode();
    };
    // Numeric columns compare the stored values, not the cell texts, so a diameter of 25 sorts
    // below 100 and digits hidden by rounding still count. Nodes without a row object count as
    // equal.
    Tree->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TPipeNode *x = RowOf(a), *y = RowOf(b);
        if (!x || !y)
            return 0;
        // CellText is used so that a source heading takes part with its caption in column 0 and an
        // empty text in column 1.
        if (c == 0 || c == 1)
            return CompareStrValues(CellText(*x, c), CellText(*y, c));
        if (c == 2 || c == 5)
            return CompareIntValues(int(PipeRelValue(*x, c)), int(PipeRelValue(*y, c)));
        return CompareFloatValues(PipeRelValue(*x, c), PipeRelValue(*y, c));
    };
    // AddRows reads this box while building rows, so rows already in the grid are not filtered by
    // its state.
    OnlyPodCB = new QCheckBox(QStringLiteral("Только подающий трубопровод"), this);
    AddOptions(OnlyPodCB);
    fAutoSize = {0, 1};
}

TPipesReliabilityForm::~TPipesReliabilityForm()
{
    // fRows is destroyed before the base class part of the form, so the nodes that point into it
    // are removed first.
    Tree->Clear();
}

// The length of this list sets the number of grid columns.
QStringList TPipesReliabilityForm::ColumnCaptions()
{
    return {QStringLiteral("Начальный узел"),
            QStringLiteral("Конечный узел"),
            QStringLiteral("Тип трубопровода"),
            QStringLiteral("Диаметр, мм"),
            QStringLiteral("Длина, м"),
            QStringLiteral("Срок эксплуатации, лет"),
            QStringLiteral("Интенсивность отказов, 1/(км*ч)"),
            QStringLiteral("Поток отказов, 1/ч"),
            QStringLiteral("Время восстановления, час"),
            QStringLiteral("Интенсивность восстановления элементов, 1/ч"),
            QStringLiteral("Вероятность состояния ТС с отказом элемента")};
}

QString TPipesReliabilityForm::CellText(const TPipeNode &N, int Column)
{
    // A heading has no pipe data, so its other cells stay blank instead of showing zeros.
    if (N.isIstok)
        return Column == 0 ? N.NCap : QString();
    switch (Column) {
    case 0: return N.NCap;
    case 1: return N.KCap;
    case 2: return N.aType == 0 ? QStringLiteral("подающий") : QStringLiteral("обратный");
    case 3: return PipeRelNumber(N.Diam, 'f', 2);
    case 4: return PipeRelNumber(N.Dlina, 'f', 2);
    case 5: return QString::number(N.WorkYears);
    // Rates can be very small: 0.00001 would read as zero with two decimals, so up to 15
    // significant digits are shown.
    case 6: return PipeRelNumber(N.IntOtkaz, 'g', 15);
    case 7: return PipeRelNumber(N.PotokOtkaz, 'g', 15);
    case 8: return PipeRelNumber(N.ZTime, 'f', 2);
    case 9: return PipeRelNumber(N.IntVost, 'f', 2);
    case 10: return PipeRelNumber(N.VerSost, 'f', 9);
    default: return QString();
    }
}

const TPipeNode *TPipesReliabilityForm::RowOf(TTreeNode *Node) const
{
    // The cast holds because both AddChild calls here attach a TPipeNode.
    return Node ? Node->DataAs<TPipeNode>() : nullptr;
}

void TPipesReliabilityForm::ClearRows()
{
    // This frees the objects behind the tree nodes, so no node may be read through RowOf
    // afterwards until it has been removed.
    fRows.clear();
}

TTreeNode *TPipesReliabilityForm::AddSourceRow(int Id, const QString &Caption)
{
    auto n = std::make_unique<TPipeNode>();
    n->Id = Id;
    n->isIstok = true;
    n->NCap = Caption;
    fRows.push_back(std::move(n));
    // The pointer stays valid as fRows grows, because the vector moves the unique_ptr and not the
    // object it owns.
    return Tree->AddChild(nullptr, Id, fRows.back().get());
}

// Returns the number of rows, not pipes: three pipes give 6 rows, or 3 when only the supply line
// is wanted.
int TPipesReliabilityForm::AddRows(TClientDataSet &Ds, TTreeNode *Parent)
{
    const bool onlyPod = OnlyPodCB->isChecked(), onlySel = OnlySelected();
    // The fields are looked up once and then follow the current record as the loop moves through
    // the dataset.
    TField &id = Ds.FieldByName("Id"), &years = Ds.FieldByName("WorkYears");
    struct TLineFields
    {
        TField *Dlina, *Diam, *IntOtkaz, *PotokOtkaz, *TimeZ, *VerSost;
    };
    const auto line = [&Ds](const char *S) {
        const QString s = QString::fromLatin1(S);
        return TLineFields{&Ds.FieldByName(QStringLiteral("Dlina") + s),      &Ds.FieldByName(QStringLiteral("Diam") + s),
                           &Ds.FieldByName(QStringLiteral("IntOtkaz") + s),   &Ds.FieldByName(QStringLiteral("PotokOtkaz") + s),
                           &Ds.FieldByName(QStringLiteral("TimeZ") + s),      &Ds.FieldByName(QStringLiteral("VerSost") + s)};
    };
    const TLineFields lines[2] = {line("P"), line("O")};
    int added = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        if (onlySel && !Selected(id.AsInteger(), 2))
            continue;
        QString ncap, kcap;
        GetNuselCaption(Ds, ncap);
        GetKuselCaption(Ds, kcap);
        for (int l = 0; l < (onlyPod ? 1 : 2); ++l) {
            auto n = std::make_unique<TPipeNode>();
            n->Id = id.AsInteger();
            n->NCap = ncap;
            n->KCap = kcap;
            n->aType = static_cast<unsigned char>(l);
            n->WorkYears = years.AsInteger();
            n->Dlina = lines[l].Dlina->AsFloat();
            n->Diam = lines[l].Diam->AsFloat();
            n->IntOtkaz = lines[l].IntOtkaz->AsFloat();
            n->PotokOtkaz = lines[l].PotokOtkaz->AsFloat();
            n->ZTime = lines[l].TimeZ->AsFloat();
            n->VerSost = lines[l].VerSost->AsFloat();
            // Derived here and not read from the dataset, so it has to follow the assignments of
            // PotokOtkaz and ZTime.
            n->IntVost = PipeIntVost(n->PotokOtkaz, n->ZTime);
            fRows.push_back(std::move(n));
            Tree->AddChild(Parent, id.AsInteger(), fRows.back().get());
            ++added;
        }
    }
    return added;
}

// On false, for no focus or a source heading, Id and ObjType are left untouched. Both lines of a
// pipe report the same Id.
bool TPipesReliabilityForm::FocusedElement(int &Id, int &ObjType) const
{
    const TPipeNode *r = RowOf(Tree->FocusedNode());
    if (!r || r->isIstok)
        return false;
    Id = r->Id;
    ObjType = obTruba;
    return true;
}
