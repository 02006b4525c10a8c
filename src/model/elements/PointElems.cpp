#include "model/elements/PointElems.h"
#include "model/elements/DefFigureElems.h"
#include "model/elements/DrainWells.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/PointFittings.h"
#include "model/elements/TKam.h"
#include "model/elements/Zadvizhka.h"
#include "schemcore/ObjTypeParams.h"

namespace {

template <class T>
TSchemObject *Make(TSchemObjectsArr *Owner)
{
    return new T(Owner);
}

} // namespace

void InstallPointElems()
{
    const std::pair<TObjType, TElemClass> classes[] = {
        {obTKam, &Make<TTKam>},
        {obUsel, &Make<TUsel>},
        {obZad, &Make<TZadvizhka>},
        {obRegul, &Make<TRegul>},
        {obShaiba, &Make<TShaiba>},
        {obPeremuchka, &Make<TPeremuchka>},
        {obPozhGidr, &Make<TPozhGidr>},
        {obSchetchik, &Make<TSchetchik>},
        {obDrKolodec, &Make<TDrainKolodec>},
        {obDrSeeWell, &Make<TDrainSeeWell>},
        {obEL_Opora, &Make<TEL_Opora>},
        {obEL_Mufta, &Make<TEL_Mufta>},
        {obEL_VRU, &Make<TEL_VRU>},
        {obEL_ComApparat, &Make<TEL_ComApparat>},
        {obBackKlapan, &Make<TBackKlapan>},
        {obRegulDH, &Make<TRegulDH>},
        {obSymbol, &Make<TSymbolObj>},
        {obGeoLab, &Make<TGeoLabel>},
        {obKadastr, &Make<TKadastrObj>},
    };
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
