/*
 * Packs a calculation document into one JSON object and hands it to a Python script, so that a
 * test can hold the program's figures against a second calculation. NURCalcInput only reads fields
 * and computes nothing itself; NURCalcByPython serialises what it returns and runs the script. The
 * key names are the contract between the two sides, so a key renamed here has to be renamed in the
 * script as well.
 */
#pragma once
// The own-needs calculation recomputed by python3 (tests/fixtures/energy/nur_check.py): the
// document's inputs as the script reads them, and its output.
#include "ExternalTool.h"
#include "analysis/energy/IstokNURData.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The result has four parts: params for the single values, text, fuels, and elements with one
// array per kind of equipment. An empty list in the document still gives its key with an empty
// array. The lists other than Fuel hold pointers that are followed unchecked, so no entry may be
// null.
inline QJsonObject NURCalcInput(const TIstokNURData &d)
{
    QJsonObject params{{QStringLiteral("Temp"), d.Temp}, {QStringLiteral("IsPodogrSV"), d.IsPodogrSV}, {QStringLiteral("IsOhlVupar"), d.IsOhlVupar},
                       {QStringLiteral("IsBakVzruh"), d.IsBakVzruh}, {QStringLiteral("I_Vipar"), d.I_Vipar}, {QStringLiteral("I_IshVoda"), d.I_IshVoda},
                       {QStringLiteral("I_par"), d.I_par}, {QStringLiteral("I_pitvoda"), d.I_pitvoda}, {QStringLiteral("TW_BefBak"), d.TW_BefBak},
                       {QStringLiteral("TW_AftBak"), d.TW_AftBak}, {QStringLiteral("K_HVO"), d.K_HVO}, {QStringLiteral("DutiePercent"), d.DutiePercent},
                       {QStringLiteral("HBN_PersonalCount"), d.HBN_PersonalCount}, {QStringLiteral("HBN_DushCount"), d.HBN_DushCount},
                       {QStringLiteral("HBN_Kdush"), d.HBN_Kdush}, {QStringLiteral("HBN_Alfa"), d.HBN_Alfa}, {QStringLiteral("HBN_Tgv"), d.HBN_Tgv}};
    // Arrays keep the document's order, while the order of keys inside an object carries no
    // meaning.
    QJsonArray fuels;
    // Qr is converted to double explicitly, so the JSON value is built from a double whatever the
    // field's own type. Qmp goes out as an array of exactly three numbers, in index order.
    for (const TFuel &f : d.Fuel)
        fuels.append(QJsonObject{{QStringLiteral("Id"), f.Id}, {QStringLiteral("Qr"), double(f.Qr)}, {QStringLiteral("Tip"), f.Tip},
                                 {QStringLiteral("Tk_sliv"), f.Tk_sliv}, {QStringLiteral("T_hran"), f.T_hran}, {QStringLiteral("R_teplo"), f.R_teplo},
                                 {QStringLiteral("R_holod"), f.R_holod}, {QStringLiteral("Plot"), f.Plot},
                                 {QStringLiteral("Qmp"), QJsonArray{f.Qmp[0], f.Qmp[1], f.Qmp[2]}}, {QStringLiteral("Qmr"), f.Qmr}});
    QJsonArray kotels, pipes, baks, stors, delivs, rooms;
    // The four consumption keys are shorter than their fields: RDo12_O carries RashodDo12_Otop and
    // RPosle12_N carries RashodPosle12_Neotop. Swapping a pair would still compile and show up
    // only as differing results.
    for (const auto &k : d.Kotels)
        kotels.append(QJsonObject{{QStringLiteral("Id"), k->Id}, {QStringLiteral("Name"), k->Name}, {QStringLiteral("Tip"), k->Tip},
                                  {QStringLiteral("ForsTip"), k->ForsTip}, {QStringLiteral("IdToplivo"), k->IdToplivo},
                                  {QStringLiteral("ProduvType"), k->ProduvType}, {QStringLiteral("RDo12_O"), k->RashodDo12_Otop},
                                  {QStringLiteral("RDo12_N"), k->RashodDo12_Neotop}, {QStringLiteral("RPosle12_O"), k->RashodPosle12_Otop},
                                  {QStringLiteral("RPosle12_N"), k->RashodPosle12_Neotop}, {QStringLiteral("Q5"), k->Q5}, {QStringLiteral("Q_pasp"), k->Q_pasp}});
    for (const auto &m : d.MazProvods)
        pipes.append(QJsonObject{{QStringLiteral("Id"), m->Id}, {QStringLiteral("Prokladka"), m->Prokladka}, {QStringLiteral("L"), m->L}, {QStringLiteral("q"), m->q}});
    for (const auto &b : d.Baks)
        baks.append(QJsonObject{{QStringLiteral("Id"), b->Id}, {QStringLiteral("q"), b->q}, {QStringLiteral("F"), b->F}, {QStringLiteral("Tg"), b->Tg}});
    // IdToplivo is passed on as stored, here as for kotels and tankDeliveries; nothing is looked
    // up in the fuel list on this side.
    for (const auto &t : d.TankStorages)
        stors.append(QJsonObject{{QStringLiteral("Id"), t->Id}, {QStringLiteral("IdToplivo"), t->IdToplivo}, {QStringLiteral("F"), t->F},
                                 {QStringLiteral("V"), t->V}, {QStringLiteral("K"), t->K}});
    for (const auto &t : d.TankDeliveries)
        delivs.append(QJsonObject{{QStringLiteral("Id"), t->Id}, {QStringLiteral("IdToplivo"), t->IdToplivo}, {QStringLiteral("K"), t->K}});
    // Rooms go out without an Id, so one can be told from another only by its place in the array.
    for (const auto &r : d.Rooms)
        rooms.append(QJsonObject{{QStringLiteral("Temp"), r->Temp}, {QStringLiteral("Vol"), r->Vol}});
    QJsonObject elements{{QStringLiteral("kotels"), kotels}, {QStringLiteral("mazProvods"), pipes}, {QStringLiteral("baks"), baks},
                         {QStringLiteral("tankStorages"), stors}, {QStringLiteral("tankDeliveries"), delivs}, {QStringLiteral("rooms"), rooms}};
    // The document's own JSONText travels beside the fields copied one by one, so the script
    // receives both.
    return QJsonObject{{QStringLiteral("params"), params}, {QStringLiteral("text"), d.JSONText()},
                       {QStringLiteral("fuels"), fuels}, {QStringLiteral("elements"), elements}};
}


// python3's items and messages for the document; empty when python3 is absent.
inline std::optional<TToolResult> NURCalcByPython(const TIstokNURData &d)
{
    // toJson gives UTF-8 bytes, hence fromUtf8, which keeps Cyrillic names intact. JSON has no NaN
    // or infinity: Qt writes such a number as null.
    const QString input = QString::fromUtf8(QJsonDocument(NURCalcInput(d)).toJson(QJsonDocument::Compact));
    // VELMOR_FIXTURES has to be a string literal, since it is joined with the rest of the path at
    // compile time.
    return RunExternalToolFull(QStringLiteral("python3"), {QStringLiteral(VELMOR_FIXTURES "/energy/nur_check.py")}, input);
}
