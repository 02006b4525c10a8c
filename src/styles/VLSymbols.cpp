/*
 * Keeps a library of vector symbols, reads and writes them as JSON and database rows, draws them
 * and lets a user edit one. A symbol owns its figures and layers, with pivots as two parallel
 * lists of points and codes; lengths are millimetres in JSON and units in memory. The library
 * groups symbols into sections by object type and hands out borrowed pointers. While editing,
 * window messages go through the mode's branch to the selected figure, the current vertex or a
 * group. Selection, group, current vertex and vertex table hold raw figure pointers, so removal
 * has to clear them before the figure is freed.
 */
#include "styles/VLSymbols.h"
#include "styles/StyleFiles.h"
#include "styles/StyleLibrary.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QLocale>
#include <QTransform>
#include <algorithm>
#include <cmath>

TSymbolsManadger SymbolsManadger;

namespace {

// Side in pixels of the square picture that MakePreview draws and SaveToDB stores with the symbol.
constexpr int kPreviewSize = 50;


// At most 5 characters of the 8-bit code page (others become SUB).
QString PivotCode(const QString &Cod)
{
    // ASCII is the same in the code page: no converter to open.
    if (std::all_of(Cod.cbegin(), Cod.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return Cod.left(5);
    // Cutting is done on the encoded bytes, where one byte is one character. If the converter
    // can't be opened, the text is cut to five UTF-16 units instead of being lost.
    QStringEncoder enc("windows-1251");
    QStringDecoder dec("windows-1251");
    if (!enc.isValid() || !dec.isValid())
        return Cod.left(5);
    const QByteArray bytes = enc.encode(Cod);
    return dec.decode(bytes.left(5));
}

// Names the symbol in messages: by number once it has a positive id, by caption before that, as
// while a file is being imported.
QString SymbolName(const TSymbol &s)
{
    return s.Id() > 0 ? QStringLiteral("Символ %1").arg(s.Id()) : QStringLiteral("Символ \"%1\"").arg(s.Caption());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TSymbol
// ---------------------------------------------------------------------------------------------

TSymbol::TSymbol()
{
    // A new symbol starts with one pivot at the origin and an empty code.
    AddPivot({0, 0});
}

TSymbol::~TSymbol() = default;

// Width and Height read the cached fRect, so they are out of date after a change of figures until
// UpdateRect runs. FromJSON doesn't refresh it; LoadFromBase and SaveToDB do.
int TSymbol::Width() const
{
    return RoundToInt(std::fabs(fRect.Right - fRect.Left));
}

int TSymbol::Height() const
{
    return RoundToInt(std::fabs(fRect.Bottom - fRect.Top));
}

// Takes ownership and returns a borrowed pointer. The pointer outlives growth of the list, since
// the vector moves the owners and not the figures. The new figure goes last, so it is painted on
// top.
TSymbolFigure *TSymbol::AddFigure(std::unique_ptr<TSymbolFigure> Figure)
{
    fFigures.push_back(std::move(Figure));
    return fFigures.back().get();
}

TSymbolLayer *TSymbol::AddLayer(int _Id)
{
    fLayers.push_back(std::make_unique<TSymbolLayer>(_Id));
    return fLayers.back().get();
}

// Returns the first layer with this id, or null. Nothing here keeps ids unique, so a repeated id
// hides the later layer.
TSymbolLayer *TSymbol::GetLayerById(int _Id) const
{
    for (const auto &l : fLayers)
        if (l->Id == _Id)
            return l.get();
    return nullptr;
}

// An index out of range gives an empty string, which callers can't tell from a pivot without a
// code.
QString TSymbol::GetPivotCod(int _Index) const
{
    return fPivotsCods.value(_Index);
}

// Points and codes are matched by index, so both lists must grow and shrink together. The code is
// cut to five characters on its way in.
void TSymbol::AddPivot(const TRealPoint &P, const QString &Cod)
{
    fPivots.AddLast(P);
    fPivotsCods.append(PivotCode(Cod));
}

void TSymbol::ClearPivots()
{
    fPivots.Clear();
    fPivotsCods.clear();
}

// Drops the drawing and moves the centre to the origin, but keeps id, caption and scale settings;
// ImportSymbol relies on this when it sets those before reading the figures. No pivot is left,
// unlike after construction.
void TSymbol::Clear()
{
    fFigures.clear();
    fLayers.clear();
    ClearPivots();
    fCenter = {};
}

// Bounds relative to the symbol's centre, counting the figures that match an empty code list. With
// an angle or a flip the result is the box around the turned box, so it can be larger than the
// turned figures themselves.
TRealRect TSymbol::GetRect(bool _WithPivots, double _Angle, bool _FlipH, bool _FlipV) const
{
    TRealRect r;
    for (const auto &f : fFigures) {
        if (!f->MatchesCodes({}))
            continue;
        const TRealRect fr = f->GetRect();
        if (r.IsEmpty())
            r = fr;
        else
            r.Union(fr);
    }
    // A pivot counts as a square reaching 4 units to each side of its point, so a pivot at (10, 0)
    // covers X from 6 to 14.
    if (_WithPivots)
        for (const TRealPoint &p : fPivots.vertexes)
            r.Union(TRealRect{p.X - 4, p.X + 4, p.Y - 4, p.Y + 4});
    const double cx = fCenter.X, cy = fCenter.Y;
    // Rotation comes first and mirroring second, both about the centre, as in Paint; a different
    // order here would give bounds that don't fit the picture. With the centre at the origin and
    // 90 degrees, corner (10, 0) goes to (0, 10), and a vertical flip then takes it to (0, -10).
    if (_FlipH || _FlipV || _Angle != 0) {
        const double a = _Angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        TVertexArr corners;
        for (const TRealPoint &c : {TRealPoint{r.Left, r.Top}, TRealPoint{r.Right, r.Top}, TRealPoint{r.Right, r.Bottom},
                                    TRealPoint{r.Left, r.Bottom}}) {
            const double dx = c.X - cx, dy = c.Y - cy;
            TRealPoint p{cx + dx * ca - dy * sa, cy + dx * sa + dy * ca};
            if (_FlipH)
                p.MirrorH(cx);
            if (_FlipV)
                p.MirrorV(cy);
            corners.AddLast(p);
        }
        r = corners.GetRect();
    }
    return {r.Left - cx, r.Right - cx, r.Top - cy, r.Bottom - cy};
}

// Draws the symbol so that its centre lands at screen point (-DeltaX, -DeltaY) of the given view.
// Figures are painted in list order, later ones over earlier ones, if they match the layer codes.
void TSymbol::Paint(const TSchemViewParams &_ViewParams, double _Angle, bool _FlipH, bool _FlipV, bool _WithPivots,
                    const QStringList &_LayersCods, int _DefBorderCol, int _DefFillCol) const
{
    if (!_ViewParams.Cnv)
        return;
    // Works on a copy of the view, because the shift by the centre belongs to this symbol alone. A
    // point is drawn at p * dScale - DeltaX, so adding the scaled centre to DeltaX makes the
    // coordinates relative to the centre.
    TSchemViewParams view = _ViewParams;
    view.DeltaX = RoundToInt(_ViewParams.DeltaX + fCenter.X * _ViewParams.dScale);
    view.DeltaY = RoundToInt(_ViewParams.DeltaY + fCenter.Y * _ViewParams.dScale);
    QPainter &cnv = *view.Cnv;
    cnv.save();
    if (_FlipH || _FlipV || _Angle != 0) {
        // The screen position of the centre, used as the fixed point of the turn. The centre was
        // just added to DeltaX and is subtracted again here, which leaves minus the caller's
        // DeltaX, up to rounding.
        const double ax = fCenter.X * view.dScale - view.DeltaX, ay = fCenter.Y * view.dScale - view.DeltaY;
        // In Qt the left factor of a product acts first: move the centre to the origin, rotate,
        // mirror, move back. The painter's own transform is applied last, so a transform set by
        // the caller stays in force.
        QTransform t = QTransform::fromTranslate(-ax, -ay);
        t *= QTransform().rotate(_Angle);
        t *= QTransform::fromScale(_FlipH ? -1 : 1, _FlipV ? -1 : 1);
        t *= QTransform::fromTranslate(ax, ay);
        cnv.setWorldTransform(t * cnv.worldTransform());
    }
    for (const auto &f : fFigures)
        if (f->MatchesCodes(_LayersCods))
            f->Paint(view, _DefBorderCol, _DefFillCol);
    if (_WithPivots) {
        cnv.setPen(QPen(ColorToQColor(0x285000), 1));
        for (int i = 0; i < fPivots.Count(); ++i) {
            // Markers are 8 pixels wide at any scale, since only their middle is scaled. The two
            // corners of a QRect built from points both belong to it, hence 4 on one side and 3 on
            // the other. The fill tells pivots with a blank code from the others.
            const TRealPoint p = fPivots.vertex(i);
            const QPoint s(RoundToInt(p.X * view.dScale - view.DeltaX), RoundToInt(p.Y * view.dScale - view.DeltaY));
            cnv.setBrush(ColorToQColor(fPivotsCods.value(i).trimmed().isEmpty() ? 0xBEFF78 : 0xBEBEFA));
            cnv.drawEllipse(QRect(s - QPoint(4, 4), s + QPoint(3, 3)));
        }
    }
    cnv.restore();
}

// Shrinks the symbol to fit the square and centres it, without pivots and without ever enlarging
// it. Bounds are measured afresh and not taken from fRect, so unsaved changes show up.
QImage TSymbol::MakePreview() const
{
    QImage img(kPreviewSize, kPreviewSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    const TRect box = GetRect(false, 0, false, false).AsRect();
    const double w = double(box.Right) - box.Left, h = double(box.Bottom) - box.Top;
    // An extent without width or height is drawn unscaled.
    const double s = w > 0 && h > 0 ? std::min({kPreviewSize / w, kPreviewSize / h, 1.0}) : 1.0;
    QPainter p(&img);
    TSchemViewParams view;
    view.Cnv = &p;
    view.ClipR = {0, 0, kPreviewSize, kPreviewSize};
    view.dScale = s;
    view.iScale = RoundToInt(s * 100);
    // The box is relative to the centre, as Paint expects, so this puts its middle at pixel 25. A
    // box of 0..100 by 0..40 gets scale 0.5, DeltaX 0 and DeltaY 10 - 25 = -15, and so fills X
    // from 0 to 50 and Y from 15 to 35.
    view.DeltaX = RoundToInt((double(box.Left) + box.Right) * s / 2 - kPreviewSize / 2.0);
    view.DeltaY = RoundToInt((double(box.Top) + box.Bottom) * s / 2 - kPreviewSize / 2.0);
    Paint(view, 0, false, false, false, {}, -1, -1);
    return img;
}

// The old contents are gone even when reading fails. Empty text counts as success and gives a
// symbol with no figures and no pivots, whereas an object without pivots gets one at its centre.
bool TSymbol::FromJSON(const QString &_JSON)
{
    Clear();
    if (_JSON.isEmpty())
        return true;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(_JSON.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStyles) << "symbol" << fId << err.errorString();
        return false;
    }
    FromJSONObject(doc.object());
    return true;
}

// Replaces the drawing from an already parsed object. Missing keys read as zero, empty or false,
// so a partial object still loads. fRect isn't updated here.
void TSymbol::FromJSONObject(const QJsonObject &o)
{
    Clear();
    fCenter = {MMToUnits(o.value(QStringLiteral("Xo"))), MMToUnits(o.value(QStringLiteral("Yo")))};
    for (const QJsonValue &v : o.value(QStringLiteral("Pivots")).toArray()) {
        const QJsonObject p = v.toObject();
        AddPivot({MMToUnits(p.value(QStringLiteral("X"))), MMToUnits(p.value(QStringLiteral("Y")))}, p.value(QStringLiteral("Cod")).toString());
    }
    // A symbol read from an object has at least one pivot; the centre stands in when the list is
    // absent or empty.
    if (fPivots.Count() == 0)
        AddPivot(fCenter);
    // Layers come before figures, so GetLayerById can already find them while a figure reads
    // itself.
    for (const QJsonValue &v : o.value(QStringLiteral("Layers")).toArray()) {
        const QJsonObject l = v.toObject();
        TSymbolLayer *layer = AddLayer(l.value(QStringLiteral("Id")).toInt());
        layer->Caption = l.value(QStringLiteral("Cap")).toString();
        // Codes are normalised to trimmed lower case on reading; what ToJSONObject writes is the
        // stored form.
        layer->Cod = l.value(QStringLiteral("Cod")).toString().trimmed().toLower();
        layer->IsVisible = l.value(QStringLiteral("Vis")).toBool();
    }
    for (const QJsonValue &v : o.value(QStringLiteral("elems")).toArray()) {
        const QJsonObject e = v.toObject();
        const QJsonValue type = e.value(QStringLiteral("Type"));
        // The number must be whole: 2.5 would otherwise be cut to 2 and create a figure of the
        // wrong type. A missing or non-numeric type never reaches Create.
        const double kind = type.toDouble(-1);
        std::unique_ptr<TSymbolFigure> f;
        if (type.isDouble() && kind == std::floor(kind))
            f = TSymbolFigure::Create(int(kind), this, {}, nullptr);
        if (!f) {
            // One unknown figure costs only itself: it is reported and the rest are still read. It
            // won't be written back when the symbol is saved.
            AddMessageLine(QStringLiteral("%1: фигура неизвестного типа %2 пропущена")
                               .arg(SymbolName(*this), type.isDouble() ? QString::number(kind) : QStringLiteral("(нет)")));
            continue;
        }
        // The figure joins the list before it reads its own data, so it already has its place in
        // the symbol at that point.
        AddFigure(std::move(f))->FromJSON(e);
    }
}

// Holds the drawing alone; caption, type and scale settings are added by ExportSymbol or kept in
// separate database fields. Empty lists are left out, which FromJSONObject reads as empty, apart
// from pivots, where it adds one at the centre.
QJsonObject TSymbol::ToJSONObject() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Xo"), UnitsToMM(fCenter.X));
    o.insert(QStringLiteral("Yo"), UnitsToMM(fCenter.Y));
    if (fPivots.Count() > 0) {
        QJsonArray a;
        for (int i = 0; i < fPivots.Count(); ++i)
            a.append(QJsonObject{{QStringLiteral("X"), UnitsToMM(fPivots.X(i))},
                                 {QStringLiteral("Y"), UnitsToMM(fPivots.Y(i))},
                                 {QStringLiteral("Cod"), fPivotsCods.value(i)}});
        o.insert(QStringLiteral("Pivots"), a);
    }
    if (!fLayers.empty()) {
        QJsonArray a;
        for (const auto &l : fLayers)
            a.append(QJsonObject{{QStringLiteral("Id"), l->Id},
                                 {QStringLiteral("Cap"), l->Caption},
                                 {QStringLiteral("Cod"), l->Cod},
                                 {QStringLiteral("Vis"), l->IsVisible}});
        o.insert(QStringLiteral("Layers"), a);
    }
    if (!fFigures.empty()) {
        QJsonArray a;
        for (const auto &f : fFigures)
            a.append(f->ToJSON());
        o.insert(QStringLiteral("elems"), a);
    }
    return o;
}

QString TSymbol::ToJSON() const
{
    return QString::fromUtf8(QJsonDocument(ToJSONObject()).toJson(QJsonDocument::Compact));
}

// Reads the current row of the data set and doesn't move it. A description that can't be parsed is
// reported and leaves an empty symbol that still has its id and caption, so it can be found in the
// library.
void TSymbol::LoadFromBase(TClientDataSet &_CDS)
{
    fId = _CDS.FieldByName(QStringLiteral("Id")).AsInteger();
    fCaption = _CDS.FieldByName(QStringLiteral("Caption")).AsString();
    fIsScaled = _CDS.FieldByName(QStringLiteral("IsScale")).AsBoolean();
    fBaseScale = _CDS.FieldByName(QStringLiteral("BaseScale")).AsInteger();
    if (!FromJSON(_CDS.FieldByName(QStringLiteral("Params")).AsString()))
        AddMessageLine(QStringLiteral("Символ %1: описание не читается, символ загружен пустым").arg(fId));
    UpdateRect();
}

// Stores the symbol under object type _Tip, which the symbol itself doesn't hold. The picture is
// drawn anew from the current figures, so it goes with the description written beside it. fRect is
// refreshed whether or not the save succeeds.
bool TSymbol::SaveToDB(int _Tip)
{
    const bool saved = SaveStyleRow(DM->cdsSpisok, QStringLiteral("Symbols"), fId, _Tip, 1, 2, [this](TClientDataSet &ds) {
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(fCaption);
        ds.FieldByName(QStringLiteral("IsScale")).SetAsBoolean(fIsScaled);
        ds.FieldByName(QStringLiteral("BaseScale")).SetAsInteger(fBaseScale);
        ds.FieldByName(QStringLiteral("Params")).SetAsString(ToJSON());
        TDM::SaveBitmapToField(MakePreview(), ds.FieldByName(QStringLiteral("Pic")));
    });
    UpdateRect();
    return saved;
}

// Rereads this symbol in place, so pointers to the symbol stay valid while those to its figures
// and layers don't. If the row is gone, the contents in memory are kept.
void TSymbol::Update()
{
    TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), fId, 2);
    TCloseOnExit closer{ds};
    if (!ds.IsEmpty())
        LoadFromBase(ds);
}

void TSymbol::UpdateRect()
{
    fRect = GetRect(false, 0, false, false);
}

// Prefers the stored picture and draws one when the field is empty or its bytes aren't a readable
// image.
QImage SymbolPicture(TField &Pic, const TSymbol &Symbol)
{
    QImage img;
    const QByteArray bytes = Pic.AsBytes();
    if (!bytes.isEmpty() && img.loadFromData(bytes))
        return img;
    return Symbol.MakePreview();
}

// ---------------------------------------------------------------------------------------------
// TSymbolsManadger
// ---------------------------------------------------------------------------------------------

TObjTypeSymbols &TSymbolsManadger::Section(int _OT)
{
    // Creates the section on first use, so looking up an unknown type adds an empty one. The
    // reference may be invalidated when a later call adds another section; the symbols themselves
    // are held by pointer and don't move.
    for (TObjTypeSymbols &s : Symbols)
        if (s.aType == _OT)
            return s;
    Symbols.push_back(TObjTypeSymbols{_OT, {}});
    return Symbols.back();
}

// With UpdateKnown a symbol already present under the row's type and id is reloaded in place and
// keeps its address; otherwise each row makes a new symbol. Load can skip the search because it
// has just emptied the library.
void TSymbolsManadger::ReadRows(TClientDataSet &DS, bool UpdateKnown)
{
    for (DS.First(); !DS.Eof(); DS.Next()) {
        const int type = DS.FieldByName(QStringLiteral("ObjType")).AsInteger();
        TSymbol *s = UpdateKnown ? GetByTypeAndId(type, DS.FieldByName(QStringLiteral("Id")).AsInteger()) : nullptr;
        if (!s)
            s = Section(type).Items.emplace_back(std::make_unique<TSymbol>()).get();
        s->LoadFromBase(DS);
    }
}

void TSymbolsManadger::Load()
{
    // Destroys the symbols held so far, so pointers obtained earlier from the library must not be
    // used after this.
    Symbols.clear();
    TWaitScope wait;
    TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), 0, 10);
    TCloseOnExit closer{ds};
    ReadRows(ds, false);
}

// Merges the rows that OpenSynhroRows delivers into the library. Symbols without a row are left as
// they are.
void TSymbolsManadger::Synhro()
{
    TClientDataSet &ds = OpenSynhroRows(2);
    TCloseOnExit closer{ds};
    ReadRows(ds, true);
}

TSymbol *TSymbolsManadger::GetById(int _Id) const
{
    for (const TObjTypeSymbols &s : Symbols)
        for (const auto &i : s.Items)
            if (i->Id() == _Id)
                return i.get();
    return nullptr;
}

// The list holds borrowed pointers and is empty for an unknown type. The search stops at the first
// match, since Section keeps one section per type.
TSymbolsArr TSymbolsManadger::GetByType(int _OT) const
{
    TSymbolsArr r;
    for (const TObjTypeSymbols &s : Symbols)
        if (s.aType == _OT) {
            for (const auto &i : s.Items)
                r.append(i.get());
            break;
        }
    return r;
}

TSymbol *TSymbolsManadger::GetByTypeAndId(int _OT, int _Id) const
{
    for (const TObjTypeSymbols &s : Symbols)
        if (s.aType == _OT) {
            for (const auto &i : s.Items)
                if (i->Id() == _Id)
                    return i.get();
            return nullptr;
        }
    return nullptr;
}

// Takes a symbol that is already in the database into the library and returns null if there is no
// such row. It doesn't look for the id in memory first, so a second call for the same id adds a
// second copy.
TSymbol *TSymbolsManadger::AddNew(int _Id)
{
    TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), _Id, 2);
    TCloseOnExit closer{ds};
    if (ds.IsEmpty())
        return nullptr;
    auto s = std::make_unique<TSymbol>();
    s->LoadFromBase(ds);
    return Section(ds.FieldByName(QStringLiteral("ObjType")).AsInteger()).Items.emplace_back(std::move(s)).get();
}

void TSymbolsManadger::UpdateById(int _Id)
{
    if (TSymbol *s = GetById(_Id))
        s->Update();
}

// Walks the sections instead of calling GetById, because the object type to be written is known
// only to the section. An unknown id writes nothing.
void TSymbolsManadger::ExportSymbol(int _Id, const QString &_Path)
{
    for (const TObjTypeSymbols &sec : Symbols)
        for (const auto &s : sec.Items)
            if (s->Id() == _Id) {
                const QString file = ExchangeFilePath(_Path, s->Caption(), QStringLiteral(".vls"));
                QJsonObject o = s->ToJSONObject();
                // These four keys sit beside the drawing's own in the same object, and
                // ImportSymbol reads them back by the same names.
                o.insert(QStringLiteral("Cap"), s->Caption());
                o.insert(QStringLiteral("Tip"), sec.aType);
                o.insert(QStringLiteral("IsScaled"), s->IsScaled());
                o.insert(QStringLiteral("BaseScale"), s->BaseScale());
                WriteWholeFile(file, AsciiJson(o, true));
                return;
            }
}

TSymbol *TSymbolsManadger::ImportSymbol(const QString &_FileName)
{
    const QJsonObject o = ParseJsonObject(ReadWholeFile(_FileName), _FileName);
    const int tip = o.value(QStringLiteral("Tip")).toInt();
    auto s = std::make_unique<TSymbol>();
    s->SetCaption(o.value(QStringLiteral("Cap")).toString());
    s->SetIsScaled(o.value(QStringLiteral("IsScaled")).toBool());
    s->SetBaseScale(o.value(QStringLiteral("BaseScale")).toInt());
    // Reading the drawing clears figures, layers, pivots and centre but leaves the caption and
    // scale settings assigned above.
    s->FromJSONObject(o);
    s->UpdateRect();
    // Only a stored symbol joins the library.
    if (!s->SaveToDB(tip))
        return nullptr;
    return Section(tip).Items.emplace_back(std::move(s)).get();
}

// ---------------------------------------------------------------------------------------------
// TSymbolFiguresGroup
// ---------------------------------------------------------------------------------------------

void TSymbolFiguresGroup::Add(TSymbolFigure *_Figure)
{
    // Null and repeated figures are ignored, so a figure is in the group once. It goes in before
    // the first member whose ArrayInd isn't smaller: members at 1 and 5 take a figure at 3 between
    // them.
    if (!_Figure || Has(_Figure))
        return;
    const int ind = _Figure->ArrayInd();
    auto at = std::find_if(items.begin(), items.end(), [ind](const TSymbolFigure *f) { return f->ArrayInd() >= ind; });
    items.insert(at, _Figure);
    _Figure->SetIsSelected(true);
    UpdateRect();
}

void TSymbolFiguresGroup::Del(TSymbolFigure *_Figure)
{
    auto it = std::find(items.begin(), items.end(), _Figure);
    if (it == items.end())
        return;
    _Figure->SetIsSelected(false);
    *it = items.back();
    // The last member has filled the gap, so a removal can change the order of the members.
    // FrameRect shrinks to those that remain.
    items.pop_back();
    UpdateRect();
}

// Unmarks the members without freeing them, as the symbol owns them. They must still exist here,
// so the group has to be cleared before its figures are destroyed.
void TSymbolFiguresGroup::Clear()
{
    for (TSymbolFigure *f : items)
        f->SetIsSelected(false);
    items.clear();
}

bool TSymbolFiguresGroup::Has(const TSymbolFigure *_Figure) const
{
    return std::find(items.begin(), items.end(), _Figure) != items.end();
}

// Tests the common frame, not the figures, so a point in the space between two members counts as a
// hit. The check for an empty group is needed because FrameRect keeps its last value then.
bool TSymbolFiguresGroup::HitTest(const TRealPoint &_P) const
{
    return !items.empty() && FrameRect.Left <= _P.X && _P.X <= FrameRect.Right && FrameRect.Top <= _P.Y && _P.Y <= FrameRect.Bottom;
}

void TSymbolFiguresGroup::Offset(const TRealPoint &_P)
{
    for (TSymbolFigure *f : items)
        f->Offset(_P.X, _P.Y);
    UpdateRect();
}

void TSymbolFiguresGroup::Paint(const TSchemViewParams &_ViewParams) const
{
    if (items.empty() || !_ViewParams.Cnv)
        return;
    const TRealRect s = _ViewParams.LocalToScreen(FrameRect);
    // Rounds outwards so that the frame encloses the figures at fractional scales. The far corner
    // is reduced by 1 because a QRect built from two points includes both.
    const int l = int(std::floor(s.Left)), t = int(std::floor(s.Top)), r = int(std::ceil(s.Right)), b = int(std::ceil(s.Bottom));
    QPainter &cnv = *_ViewParams.Cnv;
    cnv.save();
    cnv.setPen(QPen(ColorToQColor(0xFF0000), 1, Qt::DashLine));
    cnv.setBrush(Qt::NoBrush);
    cnv.drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    cnv.restore();
}

void TSymbolFiguresGroup::UpdateRect()
{
    if (items.empty())
        return;
    // Starts from the first member rather than from an empty rectangle, so the origin isn't drawn
    // into the frame. Taking minima and maxima directly also handles figures without width or
    // height, such as a straight horizontal line.
    FrameRect = items.front()->GetRect();
    for (const TSymbolFigure *f : items) {
        const TRealRect r = f->GetRect();
        FrameRect = {std::min(FrameRect.Left, r.Left), std::max(FrameRect.Right, r.Right), std::min(FrameRect.Top, r.Top),
                     std::max(FrameRect.Bottom, r.Bottom)};
    }
}

// ---------------------------------------------------------------------------------------------
// TEditableSymbol
// ---------------------------------------------------------------------------------------------

TEditableSymbol::TEditableSymbol() = default;

// Runs before the base class frees the figures, so the marks can still be removed from them. The
// selection is dropped directly and not through SetSelected, which would also update the vertex
// table.
TEditableSymbol::~TEditableSymbol()
{
    fGroup.Clear();
    fCopyElems.clear();
    if (fSelected)
        fSelected->SetIsEdit(false);
    fSelected = nullptr;
}

// Without an editor a fixed view at 100 percent is used, so positions and hits can still be worked
// out.
const TSchemViewParams &TEditableSymbol::View() const
{
    static const TSchemViewParams plain = [] {
        TSchemViewParams v;
        v.iScale = 100;
        return v;
    }();
    return Editor ? Editor->EditorViewParams() : plain;
}

// Leaving a mode ends the selection and the current vertex, so the first click in a drawing mode
// starts a new figure instead of being taken by the old one.
void TEditableSymbol::SetMode(TSymbolMode Value)
{
    if (Value == fMode)
        return;
    Deselect();
    fCurrVertex = {};
    fMode = Value;
}

void TEditableSymbol::SetSelected(TSymbolFigure *Value)
{
    if (Value == fSelected)
        return;
    // fSelected is emptied before the old figure is told, so code reached from SetIsEdit already
    // sees no selection.
    if (TSymbolFigure *old = fSelected) {
        fSelected = nullptr;
        old->SetIsEdit(false);
    }
    fSelected = Value;
    // A selected figure brings its layer; clearing the selection keeps the active layer.
    if (Value) {
        // A selected figure and a group exclude each other: selecting one dissolves the group.
        // Passing null leaves the group alone.
        fGroup.Clear();
        Value->SetIsEdit(true);
        fActiveLayer = Value->Layer();
    }
    UpdateVertexGrid();
}

void TEditableSymbol::Deselect()
{
    if (!fSelected)
        return;
    SetSelected(nullptr);
    fCurrVertex = {};
}

int TEditableSymbol::IndexOf(const TSymbolFigure *_Figure) const
{
    for (size_t i = 0; i < fFigures.size(); ++i)
        if (fFigures[i].get() == _Figure)
            return int(i);
    return -1;
}

// Every removal of a single figure comes through here. The selection, group, current vertex and
// table tag are released first, because erasing the entry frees the figure and would leave them
// dangling. A group reduced to one member is dissolved, without selecting that member.
void TEditableSymbol::RemoveFigure(TSymbolFigure *_Figure)
{
    const int ind = IndexOf(_Figure);
    if (ind < 0)
        return;
    if (fSelected == _Figure)
        SetSelected(nullptr);
    fGroup.Del(_Figure);
    if (fGroup.Count() == 1)
        fGroup.Clear();
    if (fCurrVertex.Figure == _Figure)
        fCurrVertex = {};
    if (VertexGridTag == _Figure)
        VertexGridTag = nullptr;
    fFigures.erase(fFigures.begin() + ind);
}

// The new id is one above the highest in use, counting from 1: an empty list gives 2, and ids 2
// and 5 give 6.
TSymbolLayer *TEditableSymbol::AddLayer()
{
    int top = 1;
    for (const auto &l : fLayers)
        top = std::max(top, l->Id);
    return AddLayer(top + 1);
}

void TEditableSymbol::DeleteLayer(int _Id)
{
    auto it = std::find_if(fLayers.begin(), fLayers.end(), [_Id](const auto &l) { return l->Id == _Id; });
    if (it == fLayers.end())
        return;
    // The layer's figures go first, while the layer still exists. Going backwards keeps the
    // indices still to be visited valid, since each removal shifts only the figures behind it.
    for (int i = int(fFigures.size()) - 1; i >= 0; --i)
        if (fFigures[size_t(i)]->IdLayer() == _Id)
            DeleteFigureByIndex(i);
    if (fActiveLayer == it->get())
        fActiveLayer = nullptr;
    // The last layer takes the place of the deleted one.
    *it = std::move(fLayers.back());
    // If the deleted layer was itself the last, the assignment above moved it onto itself, which
    // unique_ptr allows, and it is freed here.
    fLayers.pop_back();
}

void TEditableSymbol::DeleteSelected()
{
    if (fSelected)
        RemoveFigure(fSelected);
}

void TEditableSymbol::DeleteFigureByIndex(int _Ind)
{
    if (_Ind >= 0 && _Ind < int(fFigures.size()))
        RemoveFigure(fFigures[size_t(_Ind)].get());
}

// Gathers the layer's figures that are visible in the editor. A single one becomes the selection
// instead of a group of one, so it can be edited directly.
void TEditableSymbol::SelectByLayer(int _Id)
{
    fGroup.Clear();
    SetSelected(nullptr);
    for (const auto &f : fFigures)
        if (f->IdLayer() == _Id && f->VisibleInEditor())
            fGroup.Add(f.get());
    if (fGroup.Count() == 1) {
        TSymbolFigure *one = fGroup.Get(0);
        fGroup.Clear();
        SetSelected(one);
    }
}

void TEditableSymbol::AddPivot(double _X, double _Y)
{
    TSymbol::AddPivot({_X, _Y});
}

// Returns false and changes nothing for a bad index or a code with characters the code page lacks.
// Encoding and decoding back must give the same text. A code that passes but is longer than five
// characters is cut, not refused.
bool TEditableSymbol::EditPivot(int _Ind, double _X, double _Y, const QString &_Cod)
{
    if (_Ind < 0 || _Ind >= fPivots.Count())
        return false;
    // Every character must survive the 8-bit code page.
    QStringEncoder enc("windows-1251");
    QStringDecoder dec("windows-1251");
    const QByteArray bytes = enc.encode(_Cod);
    if (enc.hasError() || QString(dec.decode(bytes)) != _Cod)
        return false;
    fPivots.SetVertex(_Ind, _X, _Y);
    fPivotsCods[_Ind] = PivotCode(_Cod);
    return true;
}

void TEditableSymbol::DeletePivot(int _Ind)
{
    if (_Ind < 0 || _Ind >= fPivots.Count())
        return;
    fPivots.Delete(_Ind);
    fPivotsCods.removeAt(_Ind);
}

void TEditableSymbol::MoveSelectedTo(int NewIndex)
{
    const int from = IndexOf(fSelected);
    if (from < 0 || fFigures.size() < 2 || NewIndex < 0 || NewIndex >= int(fFigures.size()) || NewIndex == from)
        return;
    // NewIndex is the place after the move. With A, B, C, D, moving A to 2 first leaves B, C, D
    // and then inserts to give B, C, A, D. Having no selection gives index -1 and ends above.
    auto moved = std::move(fFigures[size_t(from)]);
    fFigures.erase(fFigures.begin() + from);
    fFigures.insert(fFigures.begin() + NewIndex, std::move(moved));
}

// Down means towards the start of the list, where figures are painted earlier and so lie
// underneath. At either end the index falls out of range and nothing moves.
void TEditableSymbol::MoveDown()
{
    MoveSelectedTo(IndexOf(fSelected) - 1);
}

void TEditableSymbol::MoveUp()
{
    MoveSelectedTo(IndexOf(fSelected) + 1);
}

void TEditableSymbol::MoveToFirst()
{
    MoveSelectedTo(0);
}

void TEditableSymbol::MoveToLast()
{
    MoveSelectedTo(int(fFigures.size()) - 1);
}

// Makes independent copies, so later edits or removal of the originals don't affect what is
// pasted. With nothing selected, the earlier copies are dropped.
void TEditableSymbol::Copy()
{
    fCopyElems.clear();
    auto copy = [this](const TSymbolFigure *f) {
        auto c = TSymbolFigure::Create(f->aType(), this, {0, 0}, nullptr);
        if (c && c->Assign(*f)) {
            // The copy lets go of its layer, which may be deleted before pasting; Paste assigns
            // the layer active at that time.
            c->SetLayer(nullptr);
            fCopyElems.push_back(std::move(c));
        }
    };
    if (fSelected)
        copy(fSelected);
    else
        for (const TSymbolFigure *f : fGroup.items)
            copy(f);
}

// Makes new figures from the stored copies, which stay available for pasting again. One figure is
// centred on the point and selected; several become a group that is centred as a whole, so their
// relative positions are kept.
void TEditableSymbol::Paste(const TPoint &_P)
{
    if (fCopyElems.empty())
        return;
    fGroup.Clear();
    SetSelected(nullptr);
    const TRealPoint at{double(_P.X), double(_P.Y)};
    std::vector<TSymbolFigure *> made;
    for (const auto &src : fCopyElems) {
        auto f = TSymbolFigure::Create(src->aType(), this, {0, 0}, nullptr);
        if (!f)
            continue;
        f->Assign(*src);
        f->SetLayer(fActiveLayer);
        made.push_back(AddFigure(std::move(f)));
    }
    if (made.size() == 1) {
        const TRealPoint c = made.front()->Center();
        made.front()->Offset(at.X - c.X, at.Y - c.Y);
        SetSelected(made.front());
    } else {
        for (TSymbolFigure *f : made)
            fGroup.Add(f);
        const TRealPoint c = fGroup.Center();
        fGroup.Offset({at.X - c.X, at.Y - c.Y});
    }
}

// Unlike the base method this doesn't shift by the centre: the view places the symbol's own
// coordinates. The centre cross and pivots are drawn over the figures and the group's frame last,
// so the drawing can't hide them.
void TEditableSymbol::Paint(const TSchemViewParams &_ViewParams, int _DefBorderCol, int _DefFillCol) const
{
    if (!_ViewParams.Cnv)
        return;
    QPainter &cnv = *_ViewParams.Cnv;
    for (const auto &f : fFigures)
        if (f->VisibleInEditor()) {
            f->Paint(_ViewParams, _DefBorderCol, _DefFillCol);
            f->PaintOverlay(_ViewParams);
        }
    cnv.save();
    const TRealPoint c = _ViewParams.LocalToScreen(fCenter);
    const QPoint s(RoundToInt(c.X), RoundToInt(c.Y));
    cnv.setPen(QPen(ColorToQColor(0x0000FF), 1));
    cnv.setBrush(Qt::NoBrush);
    cnv.drawEllipse(QPoint(s), 5, 5);
    cnv.drawLine(s - QPoint(7, 0), s + QPoint(7, 0));
    cnv.drawLine(s - QPoint(0, 7), s + QPoint(0, 7));
    cnv.setPen(QPen(ColorToQColor(0x285000), 1));
    for (int i = 0; i < fPivots.Count(); ++i) {
        const TRealPoint p = _ViewParams.LocalToScreen(fPivots.vertex(i));
        const QPoint q(RoundToInt(p.X), RoundToInt(p.Y));
        cnv.setBrush(ColorToQColor(fPivotsCods.value(i).trimmed().isEmpty() ? 0xBEFF78 : 0xBEBEFA));
        cnv.drawEllipse(QRect(q - QPoint(4, 4), q + QPoint(3, 3)));
    }
    cnv.restore();
    fGroup.Paint(_ViewParams);
}

// Turns a pointer position into symbol coordinates, the inverse of p * dScale - Delta. With DeltaX
// -20 and scale 2, pointer X 30 gives (-20 + 30) / 2 = 5. A scale that isn't positive is taken as
// 1 to avoid dividing by zero.
TRealPoint TEditableSymbol::PointerPos(const TMessage &Message) const
{
    const TSchemViewParams &v = View();
    const double sc = v.dScale > 0 ? v.dScale : 1;
    return {(v.DeltaX + Message.X()) / sc, (v.DeltaY + Message.Y()) / sc};
}

TRealPoint TEditableSymbol::Snap(const TRealPoint &P) const
{
    const double step = Editor ? Editor->GridStep() : 0;
    if (!UseAlignToGrid || !(step > 0))
        return P;
    // Under the default rounding mode halves go to the even multiple: with step 5, 12.5 becomes 10
    // and 17.5 becomes 20.
    return {step * std::nearbyint(P.X / step), step * std::nearbyint(P.Y / step)};
}

// The selected figure is asked first, so it can still be grabbed when others cover it. After that
// the search runs from the last figure to the first, which finds the one painted on top.
TSymbolFigure *TEditableSymbol::FigureAt(const TRealPoint &Pos) const
{
    const double x = std::nearbyint(Pos.X), y = std::nearbyint(Pos.Y), sc = View().dScale;
    if (fSelected && fSelected->VisibleInEditor() && fSelected->HitTest(x, y, sc))
        return fSelected;
    for (auto it = fFigures.rbegin(); it != fFigures.rend(); ++it)
        if ((*it)->VisibleInEditor() && (*it)->HitTest(x, y, sc))
            return it->get();
    return nullptr;
}

TSymbolVertexRef TEditableSymbol::VertexAt(const TRealPoint &Pos) const
{
    for (auto it = fFigures.rbegin(); it != fFigures.rend(); ++it) {
        const TVertexArr &v = (*it)->Vertex();
        for (int i = 0; i < v.Count(); ++i) {
            const TRealPoint p = v.vertex(i);
            // The reach is 4 symbol units to each side and doesn't follow the zoom. When vertices
            // overlap, the later figure wins, and within a figure the lower index.
            if (p.X - 4 <= Pos.X && Pos.X <= p.X + 4 && p.Y - 4 <= Pos.Y && Pos.Y <= p.Y + 4)
                return {it->get(), i};
        }
    }
    return {};
}

// Rebuilds the table from the selection. It has to run after each change of selection or vertices,
// since it copies values. Row 0 is left untouched and vertex i goes to row i + 1.
void TEditableSymbol::UpdateVertexGrid()
{
    VertexGridTag = nullptr;
    if (!VertexGrid)
        return;
    // The table's own edits are the user's; these are not.
    const QSignalBlocker hold(VertexGrid);
    VertexGrid->setRowCount(2);
    for (int c = 0; c < VertexGrid->columnCount(); ++c)
        VertexGrid->setItem(1, c, new QTableWidgetItem());
    VertexGrid->setEnabled(false);
    if (!fSelected || fSelected->Vertex().Count() == 0)
        return;
    // The tag is set only while the rows show this figure's vertices; an empty, disabled table has
    // none.
    VertexGridTag = fSelected;
    VertexGrid->setEnabled(true);
    const TVertexArr &v = fSelected->Vertex();
    VertexGrid->setRowCount(v.Count() + 1);
    const QLocale loc;
    for (int i = 0; i < v.Count(); ++i) {
        const TRealPoint p = v.vertex(i);
        VertexGrid->setItem(i + 1, 0, new QTableWidgetItem(loc.toString(PixToMM(p.X), 'f', 2)));
        VertexGrid->setItem(i + 1, 1, new QTableWidgetItem(loc.toString(PixToMM(p.Y), 'f', 2)));
    }
}

void TEditableSymbol::NewFigure(TFigureTypes Kind, const TRealPoint &Pos)
{
    TSymbolFigure *f = AddFigure(TSymbolFigure::Create(Kind, this, Snap(Pos), fActiveLayer));
    // A text gets its extent before it is selected, because SetSelected already reads the vertices
    // into the table.
    if (Kind == ftText)
        static_cast<TSymbolFigureText *>(f)->UpdateExtent();
    SetSelected(f);
}

// Handles a press in transform mode. With Ctrl it adds or removes group members; without it, it
// starts dragging the group, passes the press to the figure already selected, or changes the
// selection.
void TEditableSymbol::TransformClick(TMessage &Message, const TRealPoint &Pos)
{
    TSymbolFigure *hit = FigureAt(Pos);
    if (Message.WParam == (MK_LBUTTON | MK_CONTROL)) {
        fGroup.StartMove(Pos);
        if (!hit)
            return;
        if (fGroup.Has(hit)) {
            fGroup.Del(hit);
            if (fGroup.Count() == 1) {
                TSymbolFigure *last = fGroup.Get(0);
                fGroup.Clear();
                SetSelected(last);
            }
            return;
        }
        // The first Ctrl click on another figure turns the selection into a group: the selected
        // figure leaves edit state, joins the group, and the figure hit follows.
        if (fGroup.isEmpty() && fSelected) {
            TSymbolFigure *was = fSelected;
            SetSelected(nullptr);
            fGroup.Add(was);
        }
        if (hit != fSelected)
            fGroup.Add(hit);
        return;
    }
    // A press anywhere inside the group's frame starts a drag, whatever figure lies there. To pick
    // a single member, the user has to click outside first.
    if (fGroup.HitTest(Pos)) {
        fGroup.StartMove(Pos);
        return;
    }
    fGroup.Clear();
    // Only a figure that was selected before this press receives it, so the first click selects
    // and a later one acts on the figure. A miss ends the selection.
    if (hit && hit == fSelected) {
        hit->MessageHandler(Message);
        return;
    }
    Deselect();
    SetSelected(hit);
}

void TEditableSymbol::MessageHandler(TMessage &Message)
{
    switch (Message.Msg) {
    case WM_KEYUP: {
        const unsigned key = Message.WParam;
        // The four arrow codes are consecutive, running from VK_LEFT through VK_UP and VK_RIGHT to
        // VK_DOWN.
        const bool arrow = key >= VK_LEFT && key <= VK_DOWN;
        if (arrow && fMode == smTransform) {
            if (fSelected)
                fSelected->MessageHandler(Message);
        } else if (arrow && fMode == smVertex) {
            if (fCurrVertex) {
                TRealPoint p = fCurrVertex.Figure->Vertex().vertex(fCurrVertex.Index);
                // Moves the vertex by one unit without snapping to the grid. Y grows downwards, so
                // the up arrow subtracts.
                p.X += key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
                p.Y += key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
                fCurrVertex.Figure->UpdateVertex(fCurrVertex.Index, p);
                UpdateVertexGrid();
            }
        } else if (key == VK_DELETE && fMode == smTransform) {
            if (fSelected) {
                DeleteSelected();
            } else {
                // Works on a copy of the members, because RemoveFigure may change the group's list
                // while the loop is running.
                const std::vector<TSymbolFigure *> members = fGroup.items;
                fGroup.Clear();
                for (TSymbolFigure *f : members)
                    RemoveFigure(f);
            }
        } else if (key == VK_DELETE && fMode == smVertex) {
            if (fCurrVertex && fCurrVertex.Figure->aType() == ftPolygon) {
                fCurrVertex.Figure->Vertex().Delete(fCurrVertex.Index);
                // After the deletion the index would mean the following vertex or none, so the
                // current vertex is dropped.
                fCurrVertex = {};
                UpdateVertexGrid();
            }
        } else if (!arrow && key != VK_DELETE && fSelected) {
            fSelected->MessageHandler(Message);
        }
        return;
    }
    case CN_CHAR:
        // Typed characters belong to the selected figure only (a text takes them).
        if (fSelected)
            fSelected->MessageHandler(Message);
        return;
    case WM_MOUSEMOVE: {
        const TRealPoint pos = PointerPos(Message);
        if (fMode == smTransform && !fGroup.isEmpty()) {
            if (Message.WParam == MK_LBUTTON) {
                // Moves by the distance since the last event: from (10, 10) to (13, 9) shifts the
                // group by (3, -1). The point must then be renewed, or the next event would add
                // the same distance again. The comparison is exact, so holding Ctrl suspends the
                // drag.
                fGroup.Offset({pos.X - fGroup.MoverPoint.X, pos.Y - fGroup.MoverPoint.Y});
                fGroup.MoverPoint = pos;
            }
        } else if (fMode == smVertex) {
            if (Message.WParam == MK_LBUTTON) {
                if (fCurrVertex) {
                    fCurrVertex.Figure->UpdateVertex(fCurrVertex.Index, Snap(pos));
                    UpdateVertexGrid();
                }
            } else if (Editor) {
                Editor->SetEditorCursor(VertexAt(pos) ? Qt::CrossCursor : Qt::ArrowCursor);
            }
        } else if (fSelected) {
            fSelected->MessageHandler(Message);
        }
        return;
    }
    case WM_LBUTTONDOWN: {
        const TRealPoint pos = PointerPos(Message);
        switch (fMode) {
        case smTransform: TransformClick(Message, pos); break;
        case smVertex: fCurrVertex = VertexAt(pos); break;
        case smNewRect:
        case smNewEllipse:
        case smNewLine:
            // While the new figure is still selected, further presses create nothing, so one drag
            // can't leave several figures behind.
            if (!fSelected)
                NewFigure(fMode == smNewRect ? ftRect : fMode == smNewEllipse ? ftEllipse : ftLine, pos);
            break;
        case smNewPolygon:
        case smNewChord:
            // These two kinds go on receiving presses after the first, which created the figure.
            if (fSelected)
                fSelected->MessageHandler(Message);
            else
                NewFigure(fMode == smNewPolygon ? ftPolygon : ftChord, pos);
            break;
        case smNewText:
            if (!fSelected)
                NewFigure(ftText, pos);
            break;
        default: break;
        }
        return;
    }
    case WM_LBUTTONUP:
        if (fMode != smVertex && fSelected)
            fSelected->MessageHandler(Message);
        return;
    default:
        return;
    }
}
