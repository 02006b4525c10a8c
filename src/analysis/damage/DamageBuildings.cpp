#include "analysis/damage/DamageBuildings.h"
#include "platform/GridCompare.h"
#include "platform/TreeGrid.h"

void SetBuildingsColumns(TTreeGrid *Grid, bool Water, const QString &Unit)
{
    const TGridColumnType F = TGridColumnType::Float, I = TGridColumnType::Integer;
    const QString tail = Unit.isEmpty() ? QString() : QStringLiteral(", ") + Unit;
    QVector<TGridColumn> cols{{QStringLiteral("Наименование"), Water ? 250 : 185},
                              {QStringLiteral("Кол-во жителей"), 60, I},
                              {QStringLiteral("Категория"), 60, I},
                              {QStringLiteral("Контакты"), 100}};
    if (Water)
        cols << TGridColumn{QStringLiteral("Расход, т/ч"), 80, F};
    else
        for (const char *c : {"Отоп. расч.", "Отоп. тек.", "ГВС расч.", "ГВС тек.", "Вент. расч.", "Вент. тек."})
            cols << TGridColumn{QString::fromUtf8(c) + tail, 60, F};
    Grid->SetColumns(cols);
}

QString BuildingCellText(const TPotrRec &P, int Column, bool Water, double Factor)
{
    switch (Column) {
    case 0: return P.Caption;
    case 1: return QString::number(P.People);
    case 2: return P.Id == -1 ? QString() : QString::number(P.Category);
    case 3: return P.Contacts;
    case 4: return ShortestText(Water ? P.Rashod : P.OtopR * Factor);
    }
    if (Water)
        return QString();
    switch (Column) {
    case 5: return ShortestText(P.OtopT * Factor);
    case 6: return ShortestText(P.GVSR * Factor);
    case 7: return ShortestText(P.GVST * Factor);
    case 8: return ShortestText(P.VentR * Factor);
    case 9: return ShortestText(P.VentT * Factor);
    }
    return QString();
}

int CompareBuildings(const TPotrRec &A, const TPotrRec &B, int Column, bool Water, bool Swapped)
{
    if (A.Id <= 0 || B.Id <= 0)
        return 0;
    switch (Column) {
    case 0: return CompareStrValues(A.Caption, B.Caption);
    case 1: return CompareIntValues(A.People, B.People);
    case 2: return CompareIntValues(A.Category, B.Category);
    case 3: return CompareStrValues(A.Contacts, B.Contacts);
    }
    const TPotrRec &x = Swapped ? B : A, &y = Swapped ? A : B;
    switch (Water ? (Column == 4 ? 10 : -1) : Column) {
    case 10: return CompareFloatValues(x.Rashod, y.Rashod);
    case 4: return CompareFloatValues(x.OtopR, y.OtopR);
    case 5: return CompareFloatValues(x.OtopT, y.OtopT);
    case 6: return CompareFloatValues(x.GVSR, y.GVSR);
    case 7: return CompareFloatValues(x.GVST, y.GVST);
    case 8: return CompareFloatValues(x.VentR, y.VentR);
    case 9: return CompareFloatValues(x.VentT, y.VentT);
    }
    return 0;
}

TPotrRec BuildingsTotal(const QVector<TPotrRec> &Potrs, int Cats[3])
{
    TPotrRec total;
    total.Id = -1;
    total.Caption = QStringLiteral("ИТОГО");
    Cats[0] = Cats[1] = Cats[2] = 0;
    for (const TPotrRec &p : Potrs) {
        total.People += p.People;
        total.OtopR += p.OtopR;
        total.OtopT += p.OtopT;
        total.GVSR += p.GVSR;
        total.GVST += p.GVST;
        total.VentR += p.VentR;
        total.VentT += p.VentT;
        total.Rashod += p.Rashod;
        if (p.Category >= 1 && p.Category <= 3)
            ++Cats[p.Category - 1];
    }
    return total;
}

QList<QStringList> TopRowsText(const TTreeGrid *Grid)
{
    QList<QStringList> rows;
    for (int i = 0; i < Grid->TopCount(); ++i) {
        QStringList row;
        for (int c = 0; c < Grid->ColumnCount(); ++c)
            row << Grid->Text(Grid->TopNode(i), c);
        rows << row;
    }
    return rows;
}
