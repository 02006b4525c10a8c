// The element catalogue of the internal schemes: its rows, the lists of the four kinds, the
// look-ups, the caption styles and the seams it fills for the settings, symbols and metadata.
#include "GostTestHost.h"
#include "internal_schemes/model/GostTypes.h"
#include "model/InternalSchemeTypes.h"
#include "model/MetaElements.h"
#include "shell/settings/VLFonts.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/forms/spr_Symbols.h"
#include <QJsonObject>
#include <gtest/gtest.h>
#include <set>

namespace {

// One expected row of the catalogue. Its place in kCatalogue matters too: entry i must describe
// the enumerator with value i, so a new row goes in at the same place in both. An empty MetaName
// marks a row without a metadata name.
struct TRowCase
{
    TGostObjType Row;
    int TypeInd;
    const char *MetaName;
    TGeometryType Geom;
};

// Every row: code, metadata name and geometry.
constexpr TRowCase kCatalogue[] = {
    {gobNil, 0, "", gNil}, {gobGeomFig, 1002, "", gPolygon}, {eobLine, 731, "es_ELine", gPolyline}, {eobPoint, 710, "es_EPoint", gPoint},
    {eobTransformU, 701, "es_ETransfU", gPoint}, {eobTransformI, 707, "es_ETransfI", gPoint}, {eobRazryadnik, 702, "es_ERazryad", gPoint},
    {eobPredohranitel, 703, "es_EPredohr", gPoint}, {eobZemlya, 704, "es_EZemlya", gPoint}, {eobComutator, 705, "es_EComAp", gPoint},
    {eobGenerator, 706, "es_EGenerator", gPoint}, {eobPriborUchet, 708, "es_EPribUchet", gPoint}, {eobMarshrutizator, 709, "es_EMarshr", gPoint},
    {eobShina, 750, "es_EShina", gOther}, {eobolLine, 831, "es_EOLLine", gPolyline}, {eobolTransformU, 801, "es_EOLTransfU", gPoint},
    {eobolTransformI, 807, "es_EOLTransfI", gPoint}, {eobolRazryadnik, 802, "es_EOLRazryadnik", gPoint},
    {eobolPredohranitel, 803, "es_EOLPredohr", gPoint}, {eobolComutator, 805, "es_EOLComAp", gPoint},
    {eobolMarshrutizator, 809, "es_EOLMarshr", gPoint}, {eobolShina, 850, "es_EOLShina", gOther}, {tobVozduhovod, 601, "es_IVozduhovod", gPoint},
    {tobFiting, 602, "es_IFiting", gPoint}, {tobVytazhka, 603, "es_IVitazhka", gPoint}, {tobVentilyacia, 604, "es_IVentilyacia", gPoint},
    {tobTruboprovElement, 605, "es_ITruboprovodElem", gPoint}, {tobDopIzd, 607, "es_IDopIzdel", gPoint}, {tobOtopitPrib, 608, "es_IOtopPrib", gPoint},
    {tobKondicioner, 609, "es_IKond", gPoint}, {tobVentilator, 610, "es_IVent", gPoint}, {tobHolodolnik, 611, "es_IHolod", gPoint},
    {tobBak, 613, "es_IBak", gPoint}, {tobPyleulovitel, 614, "es_IPyleulov", gOther}, {tobFilter, 615, "es_IFilter", gPoint},
    {tobDatchik, 616, "es_IDatchik", gPoint}, {tobPrivod, 617, "es_IPrivod", gPoint}, {tobTrubnSoed, 618, "es_ITrubnSoed", gPoint},
    {tobTeploobmen, 620, "es_ITeploobmennik", gPoint}, {tobKotel, 621, "es_IKotel", gPoint}, {tobReactor, 622, "es_IReactor", gPoint},
    {tobTurbin, 623, "es_ITurbina", gPoint}, {tobMelnicy, 624, "es_IMelnicy", gPoint}, {tobHolVoda, 625, "es_IHPoint", gPoint},
    {kobLine, 505, "es_GPipe", gPolyline}, {kobPoint, 502, "es_GPoint", gPoint}, {kobVozduh, 501, "es_GSpusk", gPoint},
    {kobZad, 503, "es_GArm", gPoint}, {kobDevZad, 508, "es_GArm", gPoint}, {kobRegul, 504, "es_GRegul", gPoint},
    {kobRegulDH, 511, "es_GRegulDH", gPoint}, {kobBackKlapan, 509, "es_GBack", gPoint}, {kobShaiba, 506, "es_GShaiba", gPoint},
    {kobPNS, 507, "es_GPNS", gPoint}, {kobCapHole, 510, "es_GCapHole", gPoint}, {gobNode, 1001, "es_Usel", gPoint},
    {gobText, 1000, "", gOther}, {gobFreeSymbol, 1003, "es_Symbol", gPoint},
};

} // namespace

TEST(GostTypes, EveryRowHasItsCodeNameAndGeometryInOrder)
{
    // Fatal on purpose: the loop indexes kCatalogue up to GostObjTypesCount and would read past
    // the end of a shorter table.
    ASSERT_EQ(std::size(kCatalogue), size_t(GostObjTypesCount));
    std::set<int> codes;
    for (int i = 0; i < GostObjTypesCount; ++i) {
        const TRowCase &r = kCatalogue[i];
        SCOPED_TRACE(r.MetaName);
        // Ties the table's order to the enumerator values; a row out of place fails here before
        // its other fields mislead.
        EXPECT_EQ(int(r.Row), i);
        const TGostObjTypeParams &p = GostObjTypes(i);
        EXPECT_EQ(p.TypeInd, r.TypeInd);
        EXPECT_EQ(p.MetaName, QString::fromLatin1(r.MetaName));
        EXPECT_EQ(p.GeomType, r.Geom);
        // insert reports false for a code already seen. The look-up from code to row below can
        // only have one answer per code while this holds.
        EXPECT_TRUE(codes.insert(p.TypeInd).second) << "codes are unique";
        // Look-ups: the row by its code; the code by its name (the first row of a shared name).
        EXPECT_EQ(GetGostObjType(r.TypeInd), r.Row);
        // Rows without a name are skipped, as an empty name looks up to -1 and not to their code.
        // kobZad (503) and kobDevZad (508) share es_GArm, so the name gives 503 for both and 508
        // can't be reached by name.
        if (*r.MetaName)
            EXPECT_EQ(GostTypeIndByMetaName(QString::fromLatin1(r.MetaName)), QString::fromLatin1(r.MetaName) == u"es_GArm" ? 503 : r.TypeInd);
    }
    EXPECT_EQ(GostObjTypes(kobLine).Cap, QStringLiteral("Трубопроводы"));
    EXPECT_EQ(GostObjTypes(kobDevZad).Cap, QStringLiteral("Запорная арматура"));
    EXPECT_EQ(GostObjTypes(gobText).ElemPassportClassName, QStringLiteral("TEl_Text_PasspForm"));
    EXPECT_TRUE(GostObjTypes(eobZemlya).ElemPassportClassName.isEmpty());
}

TEST(GostTypes, LookUpsOfNamesAndCodesOutsideTheCatalogue)
{
    // Names match exactly: another letter case or a trailing space gives -1. So does the empty
    // name, although three catalogue rows have an empty MetaName.
    struct
    {
        const char *Name;
        int Code;
    } const names[] = {{"es_GArm", 503}, {"es_garm", -1}, {"ES_GPIPE", -1}, {"", -1}, {"es_GPipe ", -1}, {"es_Usel", 1001}};
    for (const auto &n : names)
        EXPECT_EQ(GostTypeIndByMetaName(QString::fromLatin1(n.Name)), n.Code) << n.Name;
    // Codes of the main schematic and unknown codes are no element type here.
    for (int code : {2, 3, 10, 71, 301, -1, 999})
        EXPECT_EQ(GetGostObjType(code), gobNil) << code;
}

TEST(GostTypes, TheKindsListTheirRowsInPaintingOrder)
{
    // The order is part of the contract, not just the membership: the vectors are compared element
    // by element, and a row's place here is also what GetGostObjIndex returns.
    const std::vector<TGostObjType> kamera{gobNil, gobGeomFig, kobLine, kobPoint, kobVozduh, kobZad, kobDevZad, kobRegul,
                                           kobRegulDH, kobBackKlapan, kobShaiba, kobCapHole, kobPNS, gobNode, gobText, gobFreeSymbol};
    EXPECT_EQ(std::vector<TGostObjType>(SchemTypeObjs(stKamera).begin(), SchemTypeObjs(stKamera).end()), kamera);
    // Indexed by the value of TSchemTypes and counting the shared rows: two at the front and three
    // at the back. The 13 rows of the one-line kind, for example, put gobText at 13 - 2 = 11, the
    // position expected for code 1000 further down.
    const int sizes[SchemTypesCount] = {17, 38, 16, 13};
    for (int k = 0; k < SchemTypesCount; ++k) {
        const TGostObjArray &l = SchemTypeObjs(TSchemTypes(k));
        SCOPED_TRACE(k);
        // Fatal, because the checks below index from the end of the list.
        ASSERT_EQ(l.size(), sizes[k]);
        EXPECT_EQ(l[0], gobNil);
        EXPECT_EQ(l[1], gobGeomFig);
        EXPECT_EQ(GostObjTypes(l[2]).GeomType, gPolyline) << "lines paint under the point elements";
        EXPECT_EQ(l[l.size() - 3], gobNode);
        EXPECT_EQ(l[l.size() - 2], gobText);
        EXPECT_EQ(l[l.size() - 1], gobFreeSymbol);
        // Position of every row's code in its kind.
        for (int i = 1; i < l.size(); ++i) {
            const int code = GostObjTypes(l[i]).TypeInd;
            // The walk starts at 1 because position 0 belongs to gobNil and is also the answer for
            // a code the kind doesn't have.
            EXPECT_EQ(GetGostObjIndex(code, TSchemTypes(k)), i) << code;
        }
    }
    // The heat source offers every chamber row.
    for (TGostObjType r : kamera)
        EXPECT_TRUE(SchemTypeObjs(stIstok).contains(r)) << int(r);
    struct
    {
        int Code;
        TSchemTypes Kind;
        int Pos;
    } const positions[] = {{505, stElectric, 0}, {503, stIstok, 5}, {503, stKamera, 5}, {1000, stElectricOneLine, 11},
                           {2, stKamera, 0},     {731, stElectricOneLine, 0}, {831, stElectricOneLine, 2}, {625, stIstok, 34}};
    for (const auto &p : positions)
        EXPECT_EQ(GetGostObjIndex(p.Code, p.Kind), p.Pos) << p.Code << " in kind " << int(p.Kind);
}

TEST(GostTypes, CaptionStylesAreMadeAtStartAndTheUsersFontsOverwriteNamedRowsOnly)
{
    // The styles belong to the catalogue and are shared by the tests, so they are made afresh
    // before the defaults are checked, whatever ran earlier.
    CreateGostFontStyles();
    for (int i = 0; i < GostObjTypesCount; ++i) {
        const TSOTextStyle *s = GostObjTypes(i).FontStyle;
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->Name, QStringLiteral("Arial"));
        EXPECT_EQ(s->Height, 12);
        EXPECT_EQ(s->Color, 0);
        EXPECT_FALSE(s->IsBold || s->IsItalic || s->IsUnderline || s->IsStrikeOut);
    }
    // The hook is global: it is kept here and put back at the end. Setting it to null first means
    // the links read below can only come from InstallGostTypes.
    const auto savedLinks = ElemFontLinks;
    ElemFontLinks = nullptr;
    InstallGostTypes();
    const QVector<TElemFontLink> links = ElemFontLinks();
    // Every named row has a link; the three rows without a name have none.
    int named = 0;
    // Counts rows, not distinct names: kobZad and kobDevZad share es_GArm and still add two.
    for (int i = 0; i < GostObjTypesCount; ++i)
        named += !GostObjTypes(i).MetaName.isEmpty();
    EXPECT_EQ(links.size(), named);
    // The user's settings: the pipes' font and a key of a row without a name (never read).
    QJsonObject settings;
    // The height of 18 is below the sMaxHeight of 20 and is expected back unchanged.
    settings.insert(QStringLiteral("Font_es_GPipe"), QJsonObject{{QStringLiteral("sName"), QStringLiteral("Tahoma")},
                                                                 {QStringLiteral("sHeight"), 18}, {QStringLiteral("sMaxHeight"), 20},
                                                                 {QStringLiteral("sColor"), 255}});
    // "Font_" is the key an empty name would make. Were it read, the rows without a name would
    // show 30 in place of the 12 expected below.
    settings.insert(QStringLiteral("Font_"), QJsonObject{{QStringLiteral("sHeight"), 30}});
    // Each link is read, though the settings hold a key for the pipes alone; a link whose key is
    // absent leaves its style as it was, which kobPoint's 12 confirms.
    for (const TElemFontLink &l : links)
        ReadElemFont(settings, l, 1.0);
    EXPECT_EQ(GostObjTypes(kobLine).FontStyle->Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(GostObjTypes(kobLine).FontStyle->Height, 18);
    EXPECT_EQ(GostObjTypes(kobLine).FontStyle->Color, 255);
    for (TGostObjType unnamed : {gobNil, gobGeomFig, gobText})
        EXPECT_EQ(GostObjTypes(unnamed).FontStyle->Height, 12) << int(unnamed);
    EXPECT_EQ(GostObjTypes(kobPoint).FontStyle->Height, 12);
    // Without this the Tahoma font of 18 would stay in the shared catalogue for later tests.
    CreateGostFontStyles();
    ElemFontLinks = savedLinks;
}

TEST(GostTypes, TheSeamsShowTheCatalogue)
{
    // InstallGostTypes fills global hooks; the font one is kept here and restored as the last
    // step.
    const auto savedLinks = ElemFontLinks;
    InstallGostTypes();
    // The metadata's codes.
    EXPECT_EQ(GetGostTypeIndByMetaName(QStringLiteral("es_GPipe")), 505);
    EXPECT_EQ(GetGostTypeIndByMetaName(QStringLiteral("es_ITeploobmennik")), 620);
    EXPECT_EQ(GetGostTypeIndByMetaName(QStringLiteral("es_GArm")), 503);
    // The settings dialog's categories: the named rows of each kind with their captions.
    const QVector<TGostObjTypeRow> kam = InternalSchemeTypesOf(TInternalSchemeKind::TKam);
    // The chamber kind lists 16 rows; gobNil, gobGeomFig and gobText have no name and drop out,
    // which leaves 13. The one-line kind goes from 13 to 10 the same way. The check is fatal
    // because kam[0] and back() need rows.
    ASSERT_EQ(kam.size(), 13);
    EXPECT_EQ(kam[0].Cap, QStringLiteral("Трубопроводы"));
    // Compares pointers, not values: the dialog's row refers to the catalogue's own style object,
    // so a change made through it reaches the captions without copying back.
    EXPECT_EQ(kam[0].FontStyle, GostObjTypes(kobLine).FontStyle);
    EXPECT_EQ(kam.back().Cap, QStringLiteral("Произвольный символ"));
    EXPECT_EQ(InternalSchemeTypesOf(TInternalSchemeKind::ElectroOL).size(), 10);
    // The symbol book's modules: the point rows of the kind.
    const auto electro = SymbolTypesCatalogue(stmElectroOL);
    // Fatal, as front() on an empty list is undefined.
    ASSERT_FALSE(electro.isEmpty());
    // The one-line kind lists its line, 831, ahead of this row; the line is a polyline, so the
    // first module is 801.
    EXPECT_EQ(electro.front(), (QPair<QString, int>(QStringLiteral("Трансформаторы напряжения"), 801)));
    for (const auto &[cap, code] : SymbolTypesCatalogue(stmKamera))
        EXPECT_NE(code, 505) << "pipes have no symbol";
    // The GIS module matches none of the internal kinds and gets an empty list.
    EXPECT_TRUE(SymbolTypesCatalogue(stmGis).isEmpty());
    ElemFontLinks = savedLinks;
}

TEST(GostTypes, RowsAreMadeAsTheirGenericClassUntilTheirOwnRegisters)
{
    TRecordingSchemeHost host;
    // The created object is a temporary that lives to the end of the statement, long enough for
    // the cast; the text below is kept in a variable because it is examined twice.
    EXPECT_NE(dynamic_cast<TGostSchemeLine *>(CreateGostObject(kobLine, &host).get()), nullptr);
    EXPECT_NE(dynamic_cast<TGostElement *>(CreateGostObject(kobZad, &host).get()), nullptr);
    EXPECT_NE(dynamic_cast<TGostSchemUsel *>(CreateGostObject(gobNode, &host).get()), nullptr);
    EXPECT_NE(dynamic_cast<TGostSchemFreeSymbol *>(CreateGostObject(gobFreeSymbol, &host).get()), nullptr);
    auto text = CreateGostObject(gobText, &host);
    EXPECT_EQ(dynamic_cast<TGostElement *>(text.get()), nullptr);
    EXPECT_EQ(text->ObjType(), gobText);
    // Replaces the maker of this one row for objects created from now on. The registration is
    // global, so it has to be undone before the test ends.
    SetGostElemClass(kobZad, [](TGostSchemeHost *p) -> std::unique_ptr<TGostSchemeObject> { return std::make_unique<TGostOnLineElement>(p, kobZad); });
    EXPECT_NE(dynamic_cast<TGostOnLineElement *>(CreateGostObject(kobZad, &host).get()), nullptr);
    ResetGostElemClasses();
    // Also shows that the generic class is not a TGostOnLineElement, so the successful cast before
    // the reset was owed to the registered maker.
    EXPECT_EQ(dynamic_cast<TGostOnLineElement *>(CreateGostObject(kobZad, &host).get()), nullptr);
}
