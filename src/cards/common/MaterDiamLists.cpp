/*
 * Fills the material and diameter combos of up to two pipe lines from the server's book and reads
 * the choice back out of them. FillMaterials loads the materials, MaterialChanged then refills
 * that line's diameters and roughness, and SetKind rewrites the diameter texts in another kind;
 * the last two both go through FillDiams. Each query runs through DM->cdsSpisok, which is closed
 * before the call and opened after it, so no other reader may hold it open meanwhile. Controls
 * have to be bound with SetLine first; an unbound list is skipped.
 */
#include "cards/common/MaterDiamLists.h"
#include "platform/ClientDataSet.h"
#include "refbooks/PipeBookCalls.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

// The roles start one past Qt::UserRole because addItem keeps the record id in Qt::UserRole
// itself.
const int kDiamV = Qt::UserRole + 1, kDiamU = Qt::UserRole + 2, kDiamN = Qt::UserRole + 3;

} // namespace

TMaterDiamLists::TMaterDiamLists(QObject *Parent) : QObject(Parent)
{
    FKind = ParamSet.Tables.IspDiam;
}

void TMaterDiamLists::SetLine(int Line, QComboBox *Mater, QComboBox *Diam, QLineEdit *Sher)
{
    FMater[Line] = Mater;
    FDiam[Line] = Diam;
    FSher[Line] = Sher;
}

void TMaterDiamLists::SetLabels(QLabel *TipDiamsLab, QLabel *DiamDopParamLab)
{
    FTipLab = TipDiamsLab;
    FDopLab = DiamDopParamLab;
}

// An empty list or a bare "##" means offered everywhere. With "#3#7#" the parts are "3" and "7",
// so base 7 matches and base 4 does not.
bool TMaterDiamLists::MaterialOffered(const QString &Fav, int NetBase, bool Filter)
{
    if (!Filter || Fav.isEmpty() || Fav == QLatin1String("##"))
        return true;
    for (const QString &part : Fav.split(QLatin1Char('#'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A part that is no number converts to 0; the ok test keeps it from matching a base of 0.
        if (part.trimmed().toInt(&ok) == NetBase && ok)
            return true;
    }
    return false;
}

// For DiamV 100 and Stenka 4.5 in kind 0, DiamDopParam 0 gives "100 x 4.5" (decimal sign by
// locale). DiamDopParam 1 with DopDiam 3 and DiamIsol 150 gives "100 / 150". Any other
// DiamDopParam leaves the first figure alone.
QString TMaterDiamLists::DiamCaption(const TDiamRow &R, int Kind, int DiamDopParam, int DopDiam, QString &Label)
{
    QString text = QString::number(Kind == 1 ? R.D.DiamU : Kind == 2 ? R.D.DiamN : R.D.DiamV);
    if (DiamDopParam == 0) {
        Label = QStringLiteral("c");
        text += QStringLiteral(" x ") + QLocale().toString(R.Stenka, 'g', 6);
    } else if (DiamDopParam == 1) {
        int second = R.D.DiamV;
        Label = QStringLiteral("в");
        if (DopDiam == 1) {
            second = R.D.DiamU;
            Label = QStringLiteral("у");
        } else if (DopDiam == 2) {
            second = R.D.DiamN;
            Label = QStringLiteral("н");
        } else if (DopDiam == 3) {
            second = R.DiamIsol;
            Label = QStringLiteral("н");
        }
        text += QStringLiteral(" / ") + QString::number(second);
    }
    return text;
}

void TMaterDiamLists::FillMaterials(int IdP, int IdO, bool TickedP, bool TickedO)
{
    if (IdP < 1 && TickedP)
        IdP = ParamSet.Tables.TipTrubu;
    if (IdO < 1 && TickedO)
        IdO = ParamSet.Tables.TipTrubu;
    for (QComboBox *m : FMater)
        if (m)
            m->clear();
    if (!FMater[0])
        return;
    if (NoneItem)
        FMater[0]->addItem(QStringLiteral("Не задано"), NoneId);
    // Position 0 is the fallback when no offered material has the wanted id: "Не задано" with
    // NoneItem set, otherwise the first material.
    int posP = 0, posO = 0;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    CallUchDiametrs(0, 0, 1);
    ds.Open();
    {
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            if (!MaterialOffered(ds.FieldByName("FavNets").AsString(), NetBase, ParamSet.Tables.MatsNetsFiltr))
                continue;
            const int id = ds.FieldByName("Id").AsInteger();
            FMater[0]->addItem(ds.FieldByName("Caption").AsString(), id);
            if (id == IdP)
                posP = FMater[0]->count() - 1;
            if (id == IdO)
                posO = FMater[0]->count() - 1;
        }
    }
    // The second list is a copy of the first, so posO, counted in the first, is valid in it too.
    if (FMater[1])
        for (int i = 0; i < FMater[0]->count(); ++i)
            FMater[1]->addItem(FMater[0]->itemText(i), FMater[0]->itemData(i));
    FMater[0]->setCurrentIndex(posP);
    if (FMater[1])
        FMater[1]->setCurrentIndex(posO);
}

void TMaterDiamLists::FillDiams(QComboBox *Box, int MaterId, int DiamId, int Kind)
{
    FKind = Kind;
    if (FTipLab)
        FTipLab->setText(Kind == 1 ? QStringLiteral("У") : Kind == 2 ? QStringLiteral("Н") : QStringLiteral("В"));
    // A record already selected in the box overrides the DiamId argument. To have the argument
    // honoured, the caller must drop the selection first.
    if (Box->currentIndex() >= 0)
        DiamId = Box->currentData().toInt();
    Box->clear();
    Box->addItem(QStringLiteral("0"), -1);
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    CallUchDiametrs(0, MaterId, 11);
    ds.Open();
    {
        TCloseOnExit closer{ds};
        // Starts from the label's present text, so a material with no rows, or a setting without a
        // second figure, leaves it as it was.
        QString label = FDopLab ? FDopLab->text() : QString();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TDiamRow r;
            r.D = {ds.FieldByName("Id").AsInteger(), ds.FieldByName("DiamV").AsInteger(), ds.FieldByName("DiamU").AsInteger(),
                   ds.FieldByName("DiamN").AsInteger()};
            r.Stenka = ds.FieldByName("Stenka").AsFloat();
            r.DiamIsol = ds.FieldByName("DiamIsol").AsInteger();
            Box->addItem(DiamCaption(r, Kind, ParamSet.Tables.DiamDopParam, ParamSet.Tables.DopDiam, label), r.D.Id);
            const int i = Box->count() - 1;
            // All three diameters travel with the item, so Selected can answer without another
            // query, whichever kind is displayed.
            Box->setItemData(i, r.D.DiamV, kDiamV);
            Box->setItemData(i, r.D.DiamU, kDiamU);
            Box->setItemData(i, r.D.DiamN, kDiamN);
        }
        if (FDopLab)
            FDopLab->setText(label);
    }
    Box->setCurrentIndex(0);
    if (DiamId != -1) {
        // A record the material does not offer is not found, and the "0" item set above stays
        // selected.
        const int i = Box->findData(DiamId);
        if (i >= 0)
            Box->setCurrentIndex(i);
    }
}

void TMaterDiamLists::MaterialChanged(int Line)
{
    QComboBox *m = FMater[Line];
    if (!m || !FDiam[Line])
        return;
    const int id = MaterialId(Line);
    // Without this FillDiams would take the old material's record for the one to keep.
    FDiam[Line]->setCurrentIndex(-1);
    FillDiams(FDiam[Line], id, -1, ParamSet.Tables.IspDiam);
    if (!FSher[Line])
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    try {
        CallUchDiametrs(id, 0, 2);
        ds.Open();
        TCloseOnExit closer{ds};
        // Only a positive roughness replaces the text; a missing or zero one leaves the user's
        // figure.
        if (!ds.IsEmpty() && ds.FieldByName("Sher").AsFloat() > 0)
            FSher[Line]->setText(QLocale().toString(ds.FieldByName("Sher").AsFloat(), 'g', 15));
    } catch (const std::exception &) {
        // The roughness stays as it was.
    }
}

void TMaterDiamLists::SetKind(int Kind)
{
    // Passing -1 is enough to keep the records: FillDiams picks up each box's current one before
    // clearing it.
    for (int l = 0; l < 2; ++l)
        if (FDiam[l])
            FillDiams(FDiam[l], MaterialId(l), -1, Kind);
}

int TMaterDiamLists::MaterialId(int Line) const
{
    QComboBox *m = FMater[Line];
    return m && m->currentIndex() >= 0 ? m->currentData().toInt() : NoneId;
}

TDiams TMaterDiamLists::Selected(int Line) const
{
    QComboBox *b = FDiam[Line];
    if (!b || b->currentIndex() < 0)
        return {};
    // The "0" item carries no diameter roles, so they read as 0 and the result equals an empty
    // TDiams.
    const int i = b->currentIndex();
    return {b->itemData(i).toInt(), b->itemData(i, kDiamV).toInt(), b->itemData(i, kDiamU).toInt(), b->itemData(i, kDiamN).toInt()};
}
