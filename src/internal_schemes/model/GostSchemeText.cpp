/*
 * Keeps, measures, draws and stores a text on a scheme, either free or tied to an owner object.
 * fPosition is the top-left of the text's box in scheme units; GetAreaRect scales it and measures
 * the text, and culling, the frame and the connector all build on that result. fStyle points
 * either at fOwnStyle or at a style shared by the owner's kind, and UsePersonal and UseShared move
 * it between the two. The owner lists its captions, so SetOwner, DeleteObj and the destructor must
 * keep that list in step with fOwner. Loading sets the fields directly, while saving writes the
 * main row first and the style afterwards.
 */
#include "internal_schemes/model/GostSchemeText.h"
#include "internal_schemes/model/GostGeometryField.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/RasterLines.h"
#include "platform/core/TextError.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/VLColors.h"
#include "shell/server/ClientDataModul.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/TextStyleFonts.h"
#include <QFontMetrics>
#include <QJsonDocument>
#include <QPainter>
#include <cmath>

namespace {

// Makes a new style on each call, so no two texts share a personal one. Copies of shared styles
// also start here and are then filled by Assign.
std::unique_ptr<TSOTextStyle> DefaultTextStyle()
{
    return std::make_unique<TSOTextStyle>(0, 12, true);
}

// Rounds outwards so that a fractional box is wholly covered: 10.4 to 20.1 becomes 10 to 21. The
// two types order their sides differently: TRect takes left, top, right, bottom, while TRealRect
// takes left, right, top, bottom.
TRect ScreenBox(const TRealRect &R)
{
    return {int(std::floor(R.Left)), int(std::floor(R.Top)), int(std::ceil(R.Right)), int(std::ceil(R.Bottom))};
}

} // namespace

// For a box 0 to 40 across and 0 to 10 down and a target at (100, -5), 40 is below 100, so the
// right edge is taken, and 10 is not below -5, so the top is: the corner is (40, 0).
TRealPoint TextConnectorCorner(const TRealRect &Box, double TX, double TY)
{
    return {Box.Right >= TX ? Box.Left : Box.Right, Box.Bottom >= TY ? Box.Top : Box.Bottom};
}

// Creates a text at _P and saves it at once; null when there is no text array or Add gives no
// text. A geometric figure or another text is not accepted as owner, and the result is then a free
// text.
TGostSchemeObject *TGostSchemeHost::NewCaption(TGostSchemeObject *_Owner, const TRealPoint &_P)
{
    BaseElements::TSchemObjectsArr *arr = ElemsArr(gobText);
    auto *t = arr ? dynamic_cast<TGostSchemeText *>(arr->Add(-1)) : nullptr;
    if (!t)
        return nullptr;
    if (_Owner && _Owner->ObjType() != gobGeomFig && _Owner->ObjType() != gobText) {
        // The owner has to be set first, because SetSelfStyle does nothing without one. If the
        // owner's kind has no shared style, the text keeps its personal one.
        t->SetOwner(_Owner);
        t->SetSelfStyle(false);
    }
    t->SetPosition(_P);
    t->SaveToBase();
    return t;
}

TGostSchemeText::TGostSchemeText(TGostSchemeHost *_Parent)
    : TGostSchemeObject(_Parent, gobText), fText(QStringLiteral("новый")), fOwnStyle(DefaultTextStyle())
{
    fStyle = fOwnStyle.get();
    fLoadMod = 60;
}

// Takes the text off its owner's caption list, which would otherwise keep a pointer to a destroyed
// object.
TGostSchemeText::~TGostSchemeText()
{
    if (fOwner)
        fOwner->DeleteCaption(this);
}

// Drops the link when the owner itself goes away, without calling back into that owner as SetOwner
// would. A call for some other object is ignored. A shared style belonged to the owner's kind, so
// the text carries on with a personal copy that looks the same.
void TGostSchemeText::CaptionOwnerGone(TGostSchemeObject *Owner)
{
    if (fOwner != Owner)
        return;
    fOwner = nullptr;
    if (!fStyle->IsPersonal) {
        auto s = DefaultTextStyle();
        s->Assign(*fStyle);
        UsePersonal(std::move(s));
    }
}

TSOTextStyle *TGostSchemeText::OwnerKindStyle() const
{
    return fOwner ? GostObjTypes(fOwner->ObjType()).FontStyle : nullptr;
}

// Takes ownership of Style and frees the former personal style, so anything needed from the old
// one must be copied before the call. The flag is set here whatever Assign may have copied into
// it, since SelfStyle and saving rely on it.
void TGostSchemeText::UsePersonal(std::unique_ptr<TSOTextStyle> Style)
{
    Style->IsPersonal = true;
    fOwnStyle = std::move(Style);
    fStyle = fOwnStyle.get();
}

// The shared style is only pointed at, not owned, and must outlive its use here. A null style
// leaves the current one in place, so fStyle is not left null.
void TGostSchemeText::UseShared(TSOTextStyle *Style)
{
    if (!Style)
        return;
    // fStyle is moved off the personal style before that style is freed, so it does not dangle.
    fStyle = Style;
    fOwnStyle.reset();
}

void TGostSchemeText::SetOwner(TGostSchemeObject *_Owner)
{
    if (_Owner && _Owner->ObjType() == gobText)
        return;
    fByParent = true;
    // Lists are touched only on a real change, so setting the same owner again does not add the
    // text twice. The old owner is told first, while fOwner still points at it.
    if (_Owner != fOwner) {
        if (fOwner)
            fOwner->DeleteCaption(this);
        if (_Owner)
            _Owner->AddCaption(this);
    }
    fOwner = _Owner;
    if (!fOwner && !fStyle->IsPersonal) {
        auto s = DefaultTextStyle();
        s->Assign(*fStyle);
        UsePersonal(std::move(s));
    }
}

// Only the result of OwnCaption counts, so an owner whose caption is empty still gives true.
// GetText is stricter and falls back to the stored text in that case.
bool TGostSchemeText::OwnerHasCaption() const
{
    QString cap;
    return fOwner && fOwner->OwnCaption(cap);
}

QString TGostSchemeText::GetText() const
{
    QString cap;
    if (fByParent && fOwner && fOwner->OwnCaption(cap) && !cap.isEmpty())
        return cap;
    return fText;
}

// Changes the stored text even while the owner's caption is being shown; the new text then appears
// once GetText stops using that caption.
void TGostSchemeText::SetText(const QString &Value)
{
    if (Value == fText)
        return;
    BeginUpdate();
    fText = Value;
    EndUpdate();
}

void TGostSchemeText::SetPosition(const TRealPoint &Value)
{
    BeginUpdate();
    fPosition = Value;
    EndUpdate();
}

void TGostSchemeText::SetAngle(double Value)
{
    if (Value == fAngle)
        return;
    BeginUpdate();
    // A single turn is taken off or added, so 450 becomes 90 and -360 becomes 0.
    if (Value >= 360)
        Value -= 360;
    else if (Value <= -360)
        Value += 360;
    fAngle = Value;
    EndUpdate();
}

void TGostSchemeText::ToggleAngle()
{
    SetAngle(fAngle == 0 ? 90 : 0);
}

bool TGostSchemeText::SelfStyle() const
{
    return fStyle->IsPersonal;
}

// Does nothing when the text is already in the wanted state or the owner's kind has no shared
// style. Turning it on starts from the shared style, so the look stays the same until a property
// is edited.
void TGostSchemeText::SetSelfStyle(bool Value)
{
    TSOTextStyle *shared = OwnerKindStyle();
    if (Value == fStyle->IsPersonal || !fOwner || !shared)
        return;
    BeginUpdate();
    if (Value) {
        auto s = DefaultTextStyle();
        s->Assign(*shared);
        UsePersonal(std::move(s));
    } else {
        UseShared(shared);
    }
    EndUpdate();
    // The font rows exist only for a personal style, so the inspector's list must be built anew
    // after the switch.
    RefillInspector();
}

void TGostSchemeText::RefillInspector()
{
    if (fParent)
        fParent->RefillProperties();
}

// Field is a reference into *fStyle. With a shared style the write therefore reaches every text
// that points at that style, not just this one.
template <class T>
void TGostSchemeText::ChangeStyle(T &Field, const T &Value)
{
    if (Field == Value)
        return;
    BeginUpdate();
    Field = Value;
    EndUpdate();
}

QString TGostSchemeText::FontName() const { return fStyle->Name; }
void TGostSchemeText::SetFontName(const QString &Value) { ChangeStyle(fStyle->Name, Value); }
int TGostSchemeText::Height() const { return fStyle->Height; }
void TGostSchemeText::SetHeight(int Value) { ChangeStyle(fStyle->Height, Value); }
int TGostSchemeText::Color() const { return fStyle->Color; }
void TGostSchemeText::SetColor(int Value) { ChangeStyle(fStyle->Color, Value); }
bool TGostSchemeText::Bold() const { return fStyle->IsBold; }
void TGostSchemeText::SetBold(bool Value) { ChangeStyle(fStyle->IsBold, Value); }
bool TGostSchemeText::Italic() const { return fStyle->IsItalic; }
void TGostSchemeText::SetItalic(bool Value) { ChangeStyle(fStyle->IsItalic, Value); }
bool TGostSchemeText::Underline() const { return fStyle->IsUnderline; }
void TGostSchemeText::SetUnderline(bool Value) { ChangeStyle(fStyle->IsUnderline, Value); }

QFont TGostSchemeText::ScaledFont(double _Sc) const
{
    return StyleFont(*fStyle, RoundToInt(fStyle->Height * _Sc), nullptr).Font;
}

// The position stays the top-left corner at any angle, and any angle other than 0 swaps width and
// height. At scale 1 an 80 by 12 text at (100, 50) covers 100 to 180 across and 50 to 62 down;
// turned, it covers 100 to 112 and 50 to 130. Size comes back unswapped, as AngleTextOut needs it.
TRealRect TGostSchemeText::GetAreaRect(double _Sc, QSize &Size) const
{
    const double x = _Sc * fPosition.X, y = _Sc * fPosition.Y;
    QString text = GetText();
    if (text.isEmpty()) {
        Size = {};
        return {x, x, y, y};
    }
    // The last extent measured is kept with what it was measured of: views repaint and cull the
    // same texts at the same height again and again.
    const int px = RoundToInt(fStyle->Height * _Sc);
    TMeasured &m = fMeasured;
    // The key must hold everything that affects the extent; a new style field that changes glyph
    // widths has to be added here and to TMeasured. Colour is left out because it does not alter
    // the size.
    if (m.Px != px || m.Bold != fStyle->IsBold || m.Italic != fStyle->IsItalic || m.Underline != fStyle->IsUnderline
        || m.Name != fStyle->Name || m.Text != text) {
        const QFontMetrics fm(StyleFont(*fStyle, px, nullptr).Font);
        // text is moved into the cache here, so the measuring below reads m.Text.
        m = {px, fStyle->IsBold, fStyle->IsItalic, fStyle->IsUnderline, fStyle->Name, std::move(text), {}};
        m.Size = {fm.horizontalAdvance(m.Text), fm.height()};
    }
    Size = m.Size;
    const QSize box = fAngle == 0 ? Size : Size.transposed();
    return {x, x + box.width(), y, y + box.height()};
}

TRealRect TGostSchemeText::GetFrameRect() const
{
    QSize s;
    return GetAreaRect(1, s);
}

// The view offsets are in screen pixels and are subtracted after scaling, the same way Paint does
// it.
TRealRect TGostSchemeText::GetScaledRect(double _Sc, double _HP, double _VP) const
{
    QSize s;
    TRealRect r = GetAreaRect(_Sc, s);
    return {r.Left - _HP, r.Right - _HP, r.Top - _VP, r.Bottom - _VP};
}

// The comparisons are strict, so a box that only touches the clip edge is out of view. An empty
// text, whose box is a point, counts as in view when that point lies inside the clip.
bool TGostSchemeText::IsInView(const TSchemViewParams &V) const
{
    const TRealRect r = GetScaledRect(V.dScale, V.DeltaX, V.DeltaY);
    return V.ClipR.Right > r.Left && V.ClipR.Left < r.Right && V.ClipR.Bottom > r.Top && V.ClipR.Top < r.Bottom;
}

// The target is the owner's middle either way; only the point used to choose the corner differs. A
// line is compared by its middle, other owners by the top-left of their frame. With a text box of
// 0 to 40 by 0 to 10 and an owner frame starting at (30, 20), the corner is (0, 10).
bool TGostSchemeText::ConnectorPoints(TRealPoint &Corner, TRealPoint &Target) const
{
    if (!fOwner)
        return false;
    const TRealRect box = GetFrameRect();
    if (dynamic_cast<const TGostSchemeLine *>(fOwner)) {
        Target = fOwner->Midle();
        Corner = TextConnectorCorner(box, Target.X, Target.Y);
    } else {
        const TRealRect o = fOwner->FrameRect();
        Corner = TextConnectorCorner(box, o.Left, o.Top);
        Target = fOwner->Midle();
    }
    return true;
}

// A square of 4 pixels around the connector's far end, which may lie well away from the text box.
// The condition matches the one Paint uses for the frame and connector, so the two should change
// together.
TRect TGostSchemeText::ExtraUpdateRect() const
{
    if (!fParent || !fOwner || !(fInEdit || fParent->HitObj() == this))
        return {};
    const TSchemViewParams &v = fParent->ViewParams();
    const TRealPoint m = fOwner->Midle();
    const int x = RoundToInt(m.X * v.dScale - v.DeltaX), y = RoundToInt(m.Y * v.dScale - v.DeltaY);
    return {x - 2, y - 2, x + 2, y + 2};
}

// Shifts are in scheme units, and a hidden or locked text stays where it is. Without _NeedUpdate
// there is no BeginUpdate and EndUpdate pair, only UpdateRect after the move.
void TGostSchemeText::Offset(double _dX, double _dY, bool, bool _NeedUpdate)
{
    if (!IsVisible() || IsLocked())
        return;
    if (_NeedUpdate)
        BeginUpdate();
    fPosition.Offset(_dX, _dY);
    if (_NeedUpdate)
        EndUpdate();
    else
        UpdateRect();
}

// Moves by the distance to the nearest grid node: with a step of 5, X 12 gives round(2.4) * 5 =
// 10, a shift of -2. Going through Offset keeps its checks for hidden and locked texts.
void TGostSchemeText::AlignToGrid()
{
    const double step = fParent ? fParent->GridStep() : 0;
    if (!fParent || !fParent->UseAlignToGrid() || step <= 0)
        return;
    Offset(std::round(fPosition.X / step) * step - fPosition.X, std::round(fPosition.Y / step) * step - fPosition.Y, true, true);
}

bool TGostSchemeText::DeleteObj(bool NeedConfirm)
{
    // Both are copied beforehand, because fOwner cannot be read once the base call may have freed
    // the text. A freed text has already left the list in its destructor, so DeleteCaption must
    // accept one that is no longer there.
    TGostSchemeObject *owner = fOwner, *self = this;
    // A text freed by its array leaves its owner's list on destruction; one kept leaves it here
    // (only the address is used: the text may be gone).
    const bool deleted = TGostSchemeObject::DeleteObj(NeedConfirm);
    if (deleted && owner)
        owner->DeleteCaption(self);
    return deleted;
}

bool TGostSchemeText::SaveXY(TClientDataSet &cdsGraph) const
{
    return SavePointField(cdsGraph, fPosition);
}

bool TGostSchemeText::LoadXY(TClientDataSet &cdsGraph)
{
    return LoadPointField(cdsGraph, fPosition);
}

// Builds the inspector rows, and which rows appear depends on the owner and on whether the style
// is personal. The callbacks capture this, so the rows must not be used after the text is gone.
TElemProperties TGostSchemeText::GetProperties()
{
    TElemProperties r = TGostSchemeObject::GetProperties();
    auto pos = std::make_unique<TVertexProperty>(QStringLiteral("Положение"), true);
    pos->SetCoordType(ctMM);
    pos->UpdateValue = [this] { return fPosition; };
    pos->SetValue = [this](const TRealPoint &v) { SetPosition(v); };
    r.push_back(std::move(pos));
    auto text = std::make_unique<TStringProperty>(QStringLiteral("Текст"), true);
    text->UpdateValue = [this] { return GetText(); };
    text->SetValue = [this](const QString &v) { SetText(v); };
    r.push_back(std::move(text));
    // This row is offered for a shared style too, where editing it resizes the captions of the
    // whole owner kind.
    auto size = std::make_unique<TIntegerProperty>(QStringLiteral("Размер"), true);
    size->UpdateValue = [this] { return Height(); };
    size->SetValue = [this](const int &v) { SetHeight(v); };
    r.push_back(std::move(size));
    if (OwnerHasCaption()) {
        auto byParent = std::make_unique<TBooleanProperty>(QStringLiteral("Отображать заголовок элемента"), true);
        byParent->UpdateValue = [this] { return fByParent; };
        byParent->SetValue = [this](const bool &v) { SetByParent(v); };
        r.push_back(std::move(byParent));
    }
    if (fOwner) {
        auto self = std::make_unique<TBooleanProperty>(QStringLiteral("Индивидуальный стиль"), true);
        self->UpdateValue = [this] { return SelfStyle(); };
        self->SetValue = [this](const bool &v) { SetSelfStyle(v); };
        r.push_back(std::move(self));
    }
    if (!fStyle->IsPersonal)
        return r;
    auto font = std::make_unique<TFontProperty>(QStringLiteral("Наименование шрифта"), true);
    font->UpdateValue = [this] { return FontName(); };
    font->SetValue = [this](const QString &v) { SetFontName(v); };
    r.push_back(std::move(font));
    auto height = std::make_unique<TIntegerProperty>(QStringLiteral("Размер шрифта"), true);
    height->UpdateValue = [this] { return Height(); };
    height->SetValue = [this](const int &v) { SetHeight(v); };
    r.push_back(std::move(height));
    auto color = std::make_unique<TColorProperty>(QStringLiteral("Цвет шрифта"), true);
    color->UpdateValue = [this] { return Color(); };
    color->SetValue = [this](const int &v) { SetColor(v); };
    r.push_back(std::move(color));
    struct TFlag
    {
        const char *Cap;
        bool (TGostSchemeText::*Get)() const;
        void (TGostSchemeText::*Set)(bool);
    };
    for (const TFlag &f : {TFlag{"Жирный шрифт", &TGostSchemeText::Bold, &TGostSchemeText::SetBold},
                           TFlag{"Наклонный шрифт", &TGostSchemeText::Italic, &TGostSchemeText::SetItalic},
                           TFlag{"Подчеркнутый шрифт", &TGostSchemeText::Underline, &TGostSchemeText::SetUnderline}}) {
        auto p = std::make_unique<TBooleanProperty>(QString::fromUtf8(f.Cap), true);
        // The member pointers are captured by value, because the flag table lives only as long as
        // the loop.
        p->UpdateValue = [this, g = f.Get] { return (this->*g)(); };
        p->SetValue = [this, s = f.Set](const bool &v) { (this->*s)(v); };
        r.push_back(std::move(p));
    }
    return r;
}

void TGostSchemeText::LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop)
{
    // Angle, Caption and Vid are read from the main set; OwnerTip, ByParent and Style come from
    // the additional set when one is given.
    TClientDataSet &d = cdsDop ? *cdsDop : cdsGraph;
    LoadRow(cdsGraph, cdsDop, [&] {
        if (TField *f = cdsGraph.FindField(u"Angle"))
            fAngle = f->AsFloat();
        if (TField *f = cdsGraph.FindField(u"Caption"))
            fText = f->AsString();
        TGostSchemeObject *owner = nullptr;
        TField *tip = d.FindField(u"OwnerTip");
        TField *vid = cdsGraph.FindField(u"Vid");
        // The owner is found by kind (OwnerTip) and id (Vid). Unless both are positive and the
        // kind has an array, the text is loaded as free.
        if (tip && vid && vid->AsInteger() > 0 && tip->AsInteger() > 0 && fParent) {
            const TGostObjType row = GetGostObjType(tip->AsInteger());
            if (BaseElements::TSchemObjectsArr *arr = row != gobNil ? fParent->ElemsArr(row) : nullptr)
                owner = arr->Find(vid->AsInteger());
        }
        // SetOwner turns fByParent on, so the stored flag has to be read after it or it would be
        // overwritten.
        SetOwner(owner);
        if (TField *f = d.FindField(u"ByParent"))
            fByParent = f->AsBoolean();
        // A filled Style means a personal style, and an empty one on an owned text means the
        // shared style of its kind. Text that is not a JSON object gives the default style and a
        // message, and loading goes on.
        const QString style = d.FindField(u"Style") ? d.FieldByName(u"Style").AsString() : QString();
        if (!style.isEmpty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(style.toUtf8());
            auto s = DefaultTextStyle();
            if (doc.isObject()) {
                s->FromJSON(doc.object());
                if (s->Name.isEmpty())
                    s->Name = QStringLiteral("Arial");
            } else {
                AddMessageLine(QStringLiteral("Стиль надписи %1 не прочитан: надпись показана стилем по умолчанию").arg(fId));
            }
            UsePersonal(std::move(s));
        } else if (!fOwner) {
            if (!fStyle->IsPersonal)
                UsePersonal(DefaultTextStyle());
        } else if (TSOTextStyle *shared = OwnerKindStyle()) {
            UseShared(shared);
        }
    });
}

// Writes in two stages: the row itself, then ByParent and the style through cdsUchastki, which is
// skipped when that set opens empty. An EAbort from either stage closes the set and is shown to
// the user, not passed on to the caller.
void TGostSchemeText::SaveToBase()
{
    try {
        SaveRow([&](TClientDataSet &ds) {
            ds.FieldByName(u"Angle").SetAsFloat(fAngle);
            // The stored text is written, not GetText, so the owner's caption does not replace it.
            ds.FieldByName(u"Caption").SetAsString(fText);
            ds.FieldByName(u"Vid").SetAsInteger(fOwner ? fOwner->Id() : 0);
        });
        TClientDataSet &ds = DM->cdsUchastki;
        ds.Open();
        if (!ds.IsEmpty()) {
            ds.Edit();
            ds.FieldByName(u"ByParent").SetAsBoolean(fByParent);
            QString style;
            // Style stays empty for a shared style, which LoadFromBase reads as a sign to use the
            // style of the owner's kind again.
            if (fStyle->IsPersonal || !fOwner) {
                QJsonObject o;
                fStyle->ToJSON(o);
                style = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            }
            ds.FieldByName(u"Style").SetAsString(style);
            ds.Post();
            ApplyUpdatesOrShow(ds, CapText("Проблемы при сохранении объекта \"%1\""));
        }
        ds.Close();
        TGostSchemeObject::SaveToBase();
    } catch (const EAbort &e) {
        DM->cdsUchastki.Close();
        ShowAbort(e.Text());
    }
}

bool TGostSchemeText::MessageHandler(TMessage &Message)
{
    switch (Message.Msg) {
    case elm_ROTATE:
        ToggleAngle();
        return true;
    case WM_LBUTTONDOWN:
        // Pressing the button for a move first puts the text on the grid. The false result leaves
        // the press unhandled here, and the base handler is not called either.
        if (fParent && fParent->Operation() == ooMove) {
            AlignToGrid();
            return false;
        }
        if (fParent && fParent->Operation() == ooRotate) {
            ToggleAngle();
            return true;
        }
        return false;
    case WM_MOUSEMOVE: {
        if (!fParent || !(Message.WParam & MK_LBUTTON) || fParent->FormMode() != gmdEdit || fParent->Operation() != ooMove)
            return false;
        const TSchemViewParams &v = fParent->ViewParams();
        const TPoint o = fParent->OldPoint();
        TRealPoint now = v.ScreenToLocal(MessageToPoint(Message));
        TRealPoint old = v.ScreenToLocal(TRealPoint{double(o.X), double(o.Y)});
        const double step = fParent->GridStep();
        // Both points are snapped before they are subtracted, so the text moves by whole steps.
        // With a step of 5, a drag from 11 to 13 gives 10 and 15, a shift of 5, while 11 to 12
        // gives no shift.
        if (fParent->UseAlignToGrid() && step > 0) {
            auto snap = [step](TRealPoint p) { return TRealPoint{std::round(p.X / step) * step, std::round(p.Y / step) * step}; };
            now = snap(now);
            old = snap(old);
            const TRealPoint s = v.LocalToScreen(now.X, now.Y);
            // The message is rewritten to the snapped point, so the caller sees the position the
            // shift was computed from and not the raw cursor.
            Message = TMessage::Make(Message.Msg, Message.WParam, RoundToInt(s.X), RoundToInt(s.Y));
        }
        Offset(now.X - old.X, now.Y - old.Y, true, true);
        return true;
    }
    default:
        break;
    }
    return TGostSchemeObject::MessageHandler(Message);
}

void TGostSchemeText::AngleTextOut(QPainter &Cnv, const TStyleFont &Font, int X, int Y, const QSize &Size) const
{
    const QString text = GetText();
    int x = X, y = Y;
    // The painter turns about the text's own top-left, so that point is moved to keep the turned
    // text inside the box at (X, Y). For an 80 by 12 text at (100, 50), 90 degrees starts at (100,
    // 130) and runs up, while -90 starts at (112, 50) and runs down.
    if (fAngle != 0) {
        const double a = fAngle * M_PI / 180;
        if (fAngle < 0)
            x = X + RoundToInt(std::sin(a) * -Size.height());
        else
            y = Y + RoundToInt(std::sin(a) * Size.width());
    }
    Cnv.setFont(Font.Font);
    if (PaintLargeText(Cnv, x, y, fAngle, Font.Font, text))
        return;
    Cnv.save();
    Cnv.translate(x, y);
    // Qt turns clockwise for positive angles, whereas fAngle counts anticlockwise, hence the
    // minus.
    if (fAngle != 0)
        Cnv.rotate(-fAngle);
    // drawText takes the baseline, so the ascent is added to bring the top of the text to the
    // origin.
    Cnv.drawText(QPointF(0, Font.Ascent), text);
    Cnv.restore();
}

void TGostSchemeText::Paint(const TSchemViewParams &V)
{
    // A text outside the clip is skipped together with its frame and connector.
    if (!fCanPaint || !IsVisible() || !V.Cnv || !IsInView(V))
        return;
    QPainter &p = *V.Cnv;
    p.save();
    const bool printing = V.PaintMode == opmPrint || V.PaintMode == opmPrintBW;
    const bool bw = V.PaintMode == opmPrintBW || V.PaintMode == opmScreenBW;
    // Selection takes precedence over black and white on screen, but is left out in both printing
    // modes.
    const int color = fIsSelected && !printing ? GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000) : bw ? 0 : fStyle->Color;
    p.setPen(ColorToQColor(color));
    p.setBackgroundMode(Qt::TransparentMode);
    QSize size;
    const TRealRect area = GetAreaRect(V.dScale, size);
    const TRealRect box{area.Left - V.DeltaX, area.Right - V.DeltaX, area.Top - V.DeltaY, area.Bottom - V.DeltaY};
    AngleTextOut(p, StyleFont(*fStyle, RoundToInt(fStyle->Height * V.dScale), nullptr), RoundToInt(fPosition.X * V.dScale - V.DeltaX),
                 RoundToInt(fPosition.Y * V.dScale - V.DeltaY), size);
    if (fInEdit || (fParent && fParent->HitObj() == this)) {
        QPen pen(ColorToQColor(0xFF0000), 1, Qt::DashLine, Qt::SquareCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const TRect r = ScreenBox(box);
        // A QRect made from two corners includes both, so 1 is taken off: sides at 10 and 21 give
        // a width of 11.
        p.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
        TRealPoint corner, target;
        if (ConnectorPoints(corner, target))
            p.drawLine(QPoint(RoundToInt(corner.X * V.dScale - V.DeltaX), RoundToInt(corner.Y * V.dScale - V.DeltaY)),
                       QPoint(RoundToInt(target.X * V.dScale - V.DeltaX), RoundToInt(target.Y * V.dScale - V.DeltaY)));
    }
    p.restore();
}
