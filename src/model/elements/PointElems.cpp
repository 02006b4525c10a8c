/*
 * Registers the factories of the point elements, such as chambers, valves, wells and labels, in
 * the table of object types. Each pair ties a type code to the MakeElem instance of its class, so
 * a new point element needs its header here and a row in the list.
 */
#include "model/elements/PointElems.h"
#include "model/elements/DefFigureElems.h"
#include "model/elements/DrainWells.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/PointFittings.h"
#include "model/elements/TKam.h"
#include "model/elements/Zadvizhka.h"
#include "schemcore/ObjTypeParams.h"

void InstallPointElems()
{
    const std::pair<TObjType, TElemClass> classes[] = {
        {obTKam, &MakeElem<TTKam>},
        {obUsel, &MakeElem<TUsel>},
        {obZad, &MakeElem<TZadvizhka>},
        {obRegul, &MakeElem<TRegul>},
        {obShaiba, &MakeElem<TShaiba>},
        {obPeremuchka, &MakeElem<TPeremuchka>},
        {obPozhGidr, &MakeElem<TPozhGidr>},
        {obSchetchik, &MakeElem<TSchetchik>},
        {obDrKolodec, &MakeElem<TDrainKolodec>},
        {obDrSeeWell, &MakeElem<TDrainSeeWell>},
        {obEL_Opora, &MakeElem<TEL_Opora>},
        {obEL_Mufta, &MakeElem<TEL_Mufta>},
        {obEL_VRU, &MakeElem<TEL_VRU>},
        {obEL_ComApparat, &MakeElem<TEL_ComApparat>},
        {obBackKlapan, &MakeElem<TBackKlapan>},
        {obRegulDH, &MakeElem<TRegulDH>},
        {obSymbol, &MakeElem<TSymbolObj>},
        {obGeoLab, &MakeElem<TGeoLabel>},
        {obKadastr, &MakeElem<TKadastrObj>},
    };
    // Only a differing factory is written, so calling this again changes nothing, while a type
    // given another factory in between is set back.
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
