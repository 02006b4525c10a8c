/*
 * Lists the reliability figures of heat consumers under source headings and colours those that
 * miss a threshold. AddSourceRow and AddRows create TPotrNode objects held by fRows, and the tree
 * nodes keep plain pointers to them, so the objects must outlive the nodes. The grid callbacks
 * fetch a row through RowOf and work out its text, colour and order on request. The thresholds
 * KPorog and PPorog are shared state: PorogEditChange writes them from the two edit fields and the
 * style callback reads them, so a new threshold needs a repaint but no reload.
 */
#include "analysis/reliability/PotrsReliabilityForm.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/TreeGrid.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

// One figure below its threshold is enough, and equality passes. With thresholds 0.97 and 0.9, a
// row with K 0.98 and P 0.85 is coloured, while one with K 0.97 and P 0.9 stays white. Source
// headings stay white because their K and P are not results.
QColor PotrRowColor(const TPotrNode &N, double KPorog, double PPorog)
{
    return !N.isIstok && (N.K < KPorog || N.P < PPorog) ? kBelowThresholdColor : QColor(Qt::white);
}

namespace {

double PotrRelValue(const TPotrNode &N, int Column)
{
    // Column 0 is text and must not be sent here, as the default returns Nedootpusk, the value of
    // column 6.
    switch (Column) {
    case 1: return N.Nagr;
    case 2: return N.B;
    case 3: return N.Tmin;
    case 4: return N.P;
    case 5: return N.K;
    default: return N.Nedootpusk;
    }
}

} // namespace

TPotrsReliabilityForm::TPotrsReliabilityForm(QWidget *Owner)
    : TReliabilityResultBase(Owner, QStringLiteral("PotrsReliabilityForm"), QStringLiteral("Надежность - Строения"), 10)
{
    QVector<TGridColumn> cols;
    const QStringList caps = ColumnCaptions();
    for (int c = 0; c < caps.size(); ++c) {
        TGridColumn col;
        col.Caption = caps.at(c);
        col.Width = c == 0 ? 260 : 120;
        if (c >= 1)
            col.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols << col;
    }
    Tree->SetColumns(cols);
    Tree->OnGetText = [this](TTreeNode *n, int c) {
        const TPotrNode *r = RowOf(n);
        return r ? CellText(*r, c) : QString();
    };
    Tree->OnGetCellStyle = [this](TTreeNode *n, int, TTreeCellStyle &st) {
        const TPotrNode *r = RowOf(n);
        st.TextColor = Qt::black;
        st.Underline = n == Tree->FocusedNode();
        // The colour is not stored in the row but derived from the thresholds in force when the
        // cell is styled.
        st.Background = r ? PotrRowColor(*r, KPorog, PPorog) : QColor(Qt::white);
    };
    // Compares stored values, so rounding to five decimals in the P and K cells does not make
    // different rows equal. In the Tmin column a row shown as "-" sorts as 0.
    Tree->OnCompareNodes = [this](TTreeNode *a, TTreeNode *b, int c) {
        const TPotrNode *x = RowOf(a), *y = RowOf(b);
        if (!x || !y)
            return 0;
        if (c == 0)
            return CompareStrValues(x->Cap, y->Cap);
        if (c == 2)
            return CompareIntValues(x->B, y->B);
        return CompareFloatValues(PotrRelValue(*x, c), PotrRelValue(*y, c));
    };
    auto *box = new QGroupBox(QStringLiteral("Пороговые значения"), this);
    auto *l = new QHBoxLayout(box);
    KPorogEdit = new QLineEdit(QStringLiteral("0.97"), box);
    PPorogEdit = new QLineEdit(QStringLiteral("0.9"), box);
    l->addWidget(new QLabel(QStringLiteral("K"), box));
    l->addWidget(KPorogEdit);
    l->addWidget(new QLabel(QStringLiteral("P"), box));
    l->addWidget(PPorogEdit);
    l->addStretch();
    AddOptions(box);
    // Connected after the default texts are in place, so PorogEditChange does not run for them.
    // Changing a default text above therefore does not by itself change KPorog or PPorog.
    for (QLineEdit *e : {KPorogEdit, PPorogEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { PorogEditChange(); });
    fAutoSize = {0};
}

TPotrsReliabilityForm::~TPotrsReliabilityForm()
{
    // The row objects are destroyed before the base class part of the form, so the nodes pointing
    // to them have to go first.
    Tree->Clear();
}

// The position of a caption is the column number used in CellText, PotrRelValue and the comparison
// callback, and the list length sets the column count.
QStringList TPotrsReliabilityForm::ColumnCaptions()
{
    return {QStringLiteral("Наименование"),
            QStringLiteral("Расчетная тепловая нагрузка, ГКал/ч"),
            QStringLiteral("Коэф. тепловой аккумуляции"),
            QStringLiteral("Минимальная допустимая температура, С"),
            QStringLiteral("Вероятность безотказного теплоснабжения (P)"),
            QStringLiteral("Коэффициент готовности (K)"),
            QStringLiteral("Недоотпуск, ГКал")};
}

QString TPotrsReliabilityForm::CellText(const TPotrNode &N, int Column)
{
    // Headings carry only a caption; the remaining cells are blank so that default values are not
    // taken for results.
    if (N.isIstok)
        return Column == 0 ? N.Cap : QString();
    const QLocale loc;
    switch (Column) {
    case 0: return N.Cap;
    case 1: return loc.toString(N.Nagr, 'g', 15);
    case 2: return QString::number(N.B);
    // A Tmin of exactly 0 is shown as a missing value, so a real limit of 0 degrees cannot be told
    // apart from none.
    case 3: return N.Tmin == 0 ? QStringLiteral("-") : loc.toString(N.Tmin, 'g', 15);
    case 4: return loc.toString(N.P, 'f', 5);
    case 5: return loc.toString(N.K, 'f', 5);
    case 6: return loc.toString(N.Nedootpusk, 'g', 15);
    default: return QString();
    }
}

// Both fields are read again whichever one changed. A threshold of 0 marks no row as long as K and
// P are not negative. Rows and their order are left alone, since only the colours depend on these
// values.
void TPotrsReliabilityForm::PorogEditChange()
{
    KPorog = StrToFloatAnySep(KPorogEdit->text(), 0);
    PPorog = StrToFloatAnySep(PPorogEdit->text(), 0);
    Tree->InvalidateNode();
}

const TPotrNode *TPotrsReliabilityForm::RowOf(TTreeNode *Node) const
{
    return Node ? Node->DataAs<TPotrNode>() : nullptr;
}

void TPotrsReliabilityForm::ClearRows()
{
    // Tree nodes still hold pointers to these objects, so they must not be read through RowOf
    // after this until they have been removed.
    fRows.clear();
}

TTreeNode *TPotrsReliabilityForm::AddSourceRow(int Id, const QString &Caption)
{
    auto n = std::make_unique<TPotrNode>();
    n->Id = Id;
    n->isIstok = true;
    n->Cap = Caption;
    fRows.push_back(std::move(n));
    // Taken from fRows because n is empty after the move. Later growth of fRows does not move the
    // object itself.
    return Tree->AddChild(nullptr, Id, fRows.back().get());
}

// Appends one row per accepted record below Parent and returns how many were added; earlier rows
// are kept, so several sources can be loaded one after another.
int TPotrsReliabilityForm::AddRows(TClientDataSet &Ds, TTreeNode *Parent)
{
    const bool onlySel = OnlySelected();
    TField &id = Ds.FieldByName("Id"), &tip = Ds.FieldByName("Tip"), &nagr = Ds.FieldByName("Nagr"), &b = Ds.FieldByName("KoefAkum"),
           &tmin = Ds.FieldByName("Tmin"), &p = Ds.FieldByName("P"), &k = Ds.FieldByName("K"), &ned = Ds.FieldByName("Nedootpusk"),
           &street = Ds.FieldByName("StreetCap"), &shortCap = Ds.FieldByName("ShortCap"), &number = Ds.FieldByName("Number"),
           &block = Ds.FieldByName("Block"), &structure = Ds.FieldByName("Structure"), &cod = Ds.FieldByName("Cod"),
           &abon = Ds.FieldByName("AbonNumber");
    int added = 0;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        // The selection is tested by id together with type, since this dataset mixes object types.
        if (onlySel && !Selected(id.AsInteger(), tip.AsInteger()))
            continue;
        auto n = std::make_unique<TPotrNode>();
        n->Id = id.AsInteger();
        n->aType = tip.AsInteger();
        // Type 1 gets a caption composed from its address parts, trimmed except for the subscriber
        // number; other types show Cod unchanged.
        n->Cap = n->aType == 1 ? MakeAddressCaption(street.AsString().trimmed(), shortCap.AsString().trimmed(), number.AsString().trimmed(),
                                                    block.AsString().trimmed(), structure.AsString().trimmed(), cod.AsString().trimmed(),
                                                    abon.AsString())
                               : cod.AsString();
        n->Nagr = nagr.AsFloat();
        // The fraction is cut off, not rounded: 42.9 becomes 42, and both the cell and the sorting
        // use that whole number.
        n->B = int(b.AsFloat());
        n->Tmin = tmin.AsFloat();
        n->P = p.AsFloat();
        n->K = k.AsFloat();
        n->Nedootpusk = ned.AsFloat();
        fRows.push_back(std::move(n));
        Tree->AddChild(Parent, id.AsInteger(), fRows.back().get());
        ++added;
    }
    return added;
}

// Reports nothing for a heading or without focus, and then leaves both outputs as they were.
bool TPotrsReliabilityForm::FocusedElement(int &Id, int &ObjType) const
{
    const TPotrNode *r = RowOf(Tree->FocusedNode());
    if (!r || r->isIstok)
        return false;
    Id = r->Id;
    // Uses the same split as the caption: type 1 is obPotr, and every other type is reported as
    // obCTP.
    ObjType = r->aType == 1 ? obPotr : obCTP;
    return true;
}
