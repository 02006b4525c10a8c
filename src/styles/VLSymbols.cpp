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
#include <QTransform>
#include <algorithm>
#include <cmath>

TSymbolsManadger SymbolsManadger;

namespace {

constexpr int kPreviewSize = 50;

QJsonValue MM(double Units) { return PixToMM(Units); }
double Units(const QJsonValue &MMValue) { return MMToPix(MMValue.toDouble()); }

// At most 5 characters of the 8-bit code page (others become "?").
QString PivotCode(const QString &Cod)
{
    QStringEncoder enc("windows-1251");
    QStringDecoder dec("windows-1251");
    if (!enc.isValid() || !dec.isValid())
        return Cod.left(5);
    const QByteArray bytes = enc.encode(Cod);
    return dec.decode(bytes.left(5));
}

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
    AddPivot({0, 0});
}

TSymbol::~TSymbol() = default;

int TSymbol::Width() const
{
    return RoundToInt(std::fabs(fRect.Right - fRect.Left));
}

int TSymbol::Height() const
{
    return RoundToInt(std::fabs(fRect.Bottom - fRect.Top));
}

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

TSymbolLayer *TSymbol::GetLayerById(int _Id) const
{
    for (const auto &l : fLayers)
        if (l->Id == _Id)
            return l.get();
    return nullptr;
}

QString TSymbol::GetPivotCod(int _Index) const
{
    return fPivotsCods.value(_Index);
}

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

void TSymbol::Clear()
{
    fFigures.clear();
    fLayers.clear();
    ClearPivots();
    fCenter = {};
}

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
    if (_WithPivots)
        for (const TRealPoint &p : fPivots.vertexes)
            r.Union(TRealRect{p.X - 4, p.X + 4, p.Y - 4, p.Y + 4});
    const double cx = fCenter.X, cy = fCenter.Y;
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

void TSymbol::Paint(const TSchemViewParams &_ViewParams, double _Angle, bool _FlipH, bool _FlipV, bool _WithPivots,
                    const QStringList &_LayersCods, int _DefBorderCol, int _DefFillCol) const
{
    if (!_ViewParams.Cnv)
        return;
    TSchemViewParams view = _ViewParams;
    view.DeltaX = RoundToInt(_ViewParams.DeltaX + fCenter.X * _ViewParams.dScale);
    view.DeltaY = RoundToInt(_ViewParams.DeltaY + fCenter.Y * _ViewParams.dScale);
    QPainter &cnv = *view.Cnv;
    cnv.save();
    if (_FlipH || _FlipV || _Angle != 0) {
        const double ax = fCenter.X * view.dScale - view.DeltaX, ay = fCenter.Y * view.dScale - view.DeltaY;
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
            const TRealPoint p = fPivots.vertex(i);
            const QPoint s(RoundToInt(p.X * view.dScale - view.DeltaX), RoundToInt(p.Y * view.dScale - view.DeltaY));
            cnv.setBrush(ColorToQColor(fPivotsCods.value(i).trimmed().isEmpty() ? 0xBEFF78 : 0xBEBEFA));
            cnv.drawEllipse(QRect(s - QPoint(4, 4), s + QPoint(3, 3)));
        }
    }
    cnv.restore();
}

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
    view.DeltaX = RoundToInt((double(box.Left) + box.Right) * s / 2 - kPreviewSize / 2.0);
    view.DeltaY = RoundToInt((double(box.Top) + box.Bottom) * s / 2 - kPreviewSize / 2.0);
    Paint(view, 0, false, false, false, {}, -1, -1);
    return img;
}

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

void TSymbol::FromJSONObject(const QJsonObject &o)
{
    Clear();
    fCenter = {Units(o.value(QStringLiteral("Xo"))), Units(o.value(QStringLiteral("Yo")))};
    for (const QJsonValue &v : o.value(QStringLiteral("Pivots")).toArray()) {
        const QJsonObject p = v.toObject();
        AddPivot({Units(p.value(QStringLiteral("X"))), Units(p.value(QStringLiteral("Y")))}, p.value(QStringLiteral("Cod")).toString());
    }
    if (fPivots.Count() == 0)
        AddPivot(fCenter);
    for (const QJsonValue &v : o.value(QStringLiteral("Layers")).toArray()) {
        const QJsonObject l = v.toObject();
        TSymbolLayer *layer = AddLayer(l.value(QStringLiteral("Id")).toInt());
        layer->Caption = l.value(QStringLiteral("Cap")).toString();
        layer->Cod = l.value(QStringLiteral("Cod")).toString().trimmed().toLower();
        layer->IsVisible = l.value(QStringLiteral("Vis")).toBool();
    }
    for (const QJsonValue &v : o.value(QStringLiteral("elems")).toArray()) {
        const QJsonObject e = v.toObject();
        const QJsonValue type = e.value(QStringLiteral("Type"));
        const double kind = type.toDouble(-1);
        std::unique_ptr<TSymbolFigure> f;
        if (type.isDouble() && kind == std::floor(kind))
            f = TSymbolFigure::Create(int(kind), this, {}, nullptr);
        if (!f) {
            AddMessageLine(QStringLiteral("%1: фигура неизвестного типа %2 пропущена")
                               .arg(SymbolName(*this), type.isDouble() ? QString::number(kind) : QStringLiteral("(нет)")));
            continue;
        }
        AddFigure(std::move(f))->FromJSON(e);
    }
}

QJsonObject TSymbol::ToJSONObject() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Xo"), MM(fCenter.X));
    o.insert(QStringLiteral("Yo"), MM(fCenter.Y));
    if (fPivots.Count() > 0) {
        QJsonArray a;
        for (int i = 0; i < fPivots.Count(); ++i)
            a.append(QJsonObject{{QStringLiteral("X"), MM(fPivots.X(i))},
                                 {QStringLiteral("Y"), MM(fPivots.Y(i))},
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
    for (TObjTypeSymbols &s : Symbols)
        if (s.aType == _OT)
            return s;
    Symbols.push_back(TObjTypeSymbols{_OT, {}});
    return Symbols.back();
}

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
    Symbols.clear();
    TWaitScope wait;
    TClientDataSet &ds = OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), 0, 10);
    TCloseOnExit closer{ds};
    ReadRows(ds, false);
}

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

void TSymbolsManadger::ExportSymbol(int _Id, const QString &_Path)
{
    for (const TObjTypeSymbols &sec : Symbols)
        for (const auto &s : sec.Items)
            if (s->Id() == _Id) {
                const QString file = ExchangeFilePath(_Path, s->Caption(), QStringLiteral(".vls"));
                QJsonObject o = s->ToJSONObject();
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
    s->FromJSONObject(o);
    s->UpdateRect();
    // Only a stored symbol joins the library.
    if (!s->SaveToDB(tip))
        return nullptr;
    return Section(tip).Items.emplace_back(std::move(s)).get();
}
