// The label set model: fields, ranges, parameters, their JSON document and the sample picture.
#include "labels/VLLabelObject.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>

// Gives a new field or range its starting font; a font read from JSON is overwritten key by key
// instead and doesn't pass through here.
void TLabelFont::Init()
{
    Name = QStringLiteral("Arial");
    Size = 14;
    Color = 0;
}

QFont LabelQFont(const TLabelFont &F, int PixelHeight)
{
    QFont f(F.Name);
    // Qt rejects a pixel size of zero or less, and FontFromJSON yields 0 when FontSize is missing,
    // so the size is raised to at least 1.
    f.setPixelSize(std::max(1, PixelHeight));
    return f;
}

// Height is the line height of the font and doesn't depend on Text, so an empty string still takes
// up a full line. MakePreview relies on this when it adds up line heights.
void MeasureLabelText(const TLabelFont &F, int PixelHeight, const QString &Text, int &Width, int &Height)
{
    // Pixel heights need no resolution; the width of a line is that of its glyphs at that height.
    const QFontMetrics m(LabelQFont(F, PixelHeight));
    Width = m.horizontalAdvance(Text);
    Height = m.height();
}

QString LabelFloatText(double v)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 comes out as 0.3. Very
    // large or small values switch to exponent form, such as 1e+20.
    QString s = QString::number(v, 'g', 15);
    const QString sep = QLocale().decimalPoint();
    // QString::number always writes a point, so it is swapped for the separator of the default
    // locale: 2.5 becomes 2,5 where a comma is used.
    if (sep != QLatin1String("."))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

// --- Fields ------------------------------------------------------------------------------------

namespace {

// Writes the font keys straight into the caller's object, so a field and a range each hold them
// beside their own keys. FontFromJSON must read the same three names.
void FontToJSON(const TLabelFont &F, QJsonObject &o)
{
    o.insert(QLatin1String("Color"), F.Color);
    o.insert(QLatin1String("Font"), F.Name);
    o.insert(QLatin1String("FontSize"), F.Size);
}

void FontFromJSON(TLabelFont &F, const QJsonObject &o)
{
    F.Color = o.value(QLatin1String("Color")).toInt();
    F.Name = o.value(QLatin1String("Font")).toString();
    F.Size = o.value(QLatin1String("FontSize")).toInt();
}

} // namespace

// In Cod(Cod) the outer name is the member and the inner one the parameter. Code and type are set
// here and not by FromJSON, so a loader has to read them before it creates the field.
TLabelField::TLabelField(const QString &Cod, const QString &Cap, TMETA_Type Type) : Caption(Cap), Cod(Cod), fType(Type)
{
    Font.Init();
}

int TLabelField::AddRange()
{
    TLabelRange r;
    r.Font.Init();
    Ranges.push_back(r);
    // The new range goes last, so its index is the new size less one: the third range returns 2.
    return int(Ranges.size()) - 1;
}

void TLabelField::DeleteRange(int Ind)
{
    // An index outside the list, such as -1 for no selection, is ignored. Ranges after the deleted
    // one move down by one index.
    if (Ind >= 0 && Ind < int(Ranges.size()))
        Ranges.erase(Ranges.begin() + Ind);
}

QJsonObject TLabelField::AsJSON() const
{
    // The type is stored as its number, so reordering TMETA_Type would change the meaning of
    // documents already saved.
    QJsonObject o{{"Type", int(fType)}, {"Cod", Cod},       {"Caption", Caption}, {"ToPriv", IsToPrevious}, {"Pref", Pref},
                  {"Post", Post},       {"Koef", Koef},     {"Format", Format},   {"Formula", Formula}};
    FontToJSON(Font, o);
    // The key is left out when there are no ranges; FromJSON then reads an empty array and ends
    // with an empty list.
    if (!Ranges.empty()) {
        QJsonArray a;
        for (const TLabelRange &r : Ranges) {
            QJsonObject ro{{"min", r.min}, {"max", r.max}};
            FontToJSON(r.Font, ro);
            a.append(ro);
        }
        o.insert(QLatin1String("Ranges"), a);
    }
    return o;
}

// Restores all that AsJSON writes except Type and Cod, which TLabelParams::FromJSON passes to the
// constructor. Missing keys become empty text, false or 0 rather than keeping their earlier
// values.
void TLabelField::FromJSON(const QJsonObject &JObj)
{
    Caption = JObj.value(QLatin1String("Caption")).toString();
    IsToPrevious = JObj.value(QLatin1String("ToPriv")).toBool();
    Pref = JObj.value(QLatin1String("Pref")).toString();
    Post = JObj.value(QLatin1String("Post")).toString();
    Koef = JObj.value(QLatin1String("Koef")).toDouble();
    Format = JObj.value(QLatin1String("Format")).toString();
    Formula = JObj.value(QLatin1String("Formula")).toString();
    FontFromJSON(Font, JObj);
    Ranges.clear();
    for (const QJsonValue &v : JObj.value(QLatin1String("Ranges")).toArray()) {
        const QJsonObject ro = v.toObject();
        TLabelRange r;
        r.min = ro.value(QLatin1String("min")).toDouble();
        r.max = ro.value(QLatin1String("max")).toDouble();
        FontFromJSON(r.Font, ro);
        Ranges.push_back(r);
    }
}

// --- Parameters --------------------------------------------------------------------------------

TLabelParams::TLabelParams() : preview(100, 100, QImage::Format_RGB32)
{
    // A new QImage has undefined pixels, so it is filled before anyone can show it.
    preview.fill(Qt::white);
    Init();
}

TLabelParams::~TLabelParams() = default;

// Resets the look to that of a new set and also drops its fields. The preview picture stays as it
// was until MakePreview runs.
void TLabelParams::Init()
{
    Pivot = lpMiddle;
    IsScale = true;
    BaseScale = 2300;
    MinLength = 0;
    ByPath = false;
    IsPivotLine = false;
    IsFloor = true;
    LeftFrame = true;
    RightFrame = false;
    TopFrame = false;
    BottomFrame = true;
    LinesColor = 0;
    IsFill = false;
    FillColor = 0xFFFFFF;
    TextAlign = taLeft;
    ClearFields();
}

void TLabelParams::ClearFields()
{
    // Frees the field objects, so pointers obtained from GetField must not be used afterwards.
    Fields.clear();
}

void TLabelParams::FromJSON(const QString &Text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
    // The check comes before any assignment, so a text that can't be parsed throws and leaves the
    // current parameters and fields intact.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw ETextError(QStringLiteral("Параметры метки повреждены: %1").arg(err.errorString()));
    const QJsonObject o = doc.object();
    // A missing key or one of another type reads as false or 0, not as the default from Init:
    // without IsScale the result is false, though Init sets true.
    auto b = [&o](const char *k) { return o.value(QLatin1String(k)).toBool(); };
    auto i = [&o](const char *k) { return o.value(QLatin1String(k)).toInt(); };
    // Clamped before the cast so that the value stays within the range of the enumeration: -3
    // becomes 0, and anything above lpRightBottom becomes lpRightBottom.
    Pivot = TLabelPivot(std::clamp(i("Pivot"), 0, int(lpRightBottom)));
    IsScale = b("IsScale");
    BaseScale = i("BaseScale");
    MinLength = o.value(QLatin1String("MinLength")).toDouble();
    ByPath = b("ByPath");
    IsPivotLine = b("IsPivotLine");
    IsFloor = b("IsFloor");
    LeftFrame = b("LeftFrame");
    RightFrame = b("RightFrame");
    TopFrame = b("TopFrame");
    BottomFrame = b("BottomFrame");
    LinesColor = i("LinesColor");
    IsFill = b("IsFill");
    FillColor = i("FillColor");
    TextAlign = TLabelTextAlign(std::clamp(i("TextAlign"), 0, int(taRight)));
    ClearFields();
    for (const QJsonValue &v : o.value(QLatin1String("Fields")).toArray()) {
        const QJsonObject fo = v.toObject();
        const int type = std::clamp(fo.value(QLatin1String("Type")).toInt(), 0, int(tpFormula));
        // The caption is passed empty because the FromJSON call that follows fills it in.
        auto f = std::make_unique<TLabelField>(fo.value(QLatin1String("Cod")).toString(), QString(), TMETA_Type(type));
        f->FromJSON(fo);
        Fields.push_back(std::move(f));
    }
}

void TLabelParams::ToJSON(QString &Text) const
{
    // Pivot and TextAlign are saved as numbers, so the order of their enumerators is part of the
    // stored format.
    QJsonObject o{{"Pivot", int(Pivot)},     {"IsScale", IsScale},         {"BaseScale", BaseScale},   {"MinLength", MinLength},
                  {"ByPath", ByPath},        {"IsPivotLine", IsPivotLine}, {"IsFloor", IsFloor},       {"LeftFrame", LeftFrame},
                  {"RightFrame", RightFrame}, {"TopFrame", TopFrame},      {"BottomFrame", BottomFrame}, {"LinesColor", LinesColor},
                  {"IsFill", IsFill},        {"FillColor", FillColor},     {"TextAlign", int(TextAlign)}};
    if (!Fields.empty()) {
        QJsonArray a;
        for (const auto &f : Fields)
            a.append(f->AsJSON());
        o.insert(QLatin1String("Fields"), a);
    }
    Text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TLabelParams::AddField(int ElemType, int NetBase, const QString &Cod)
{
    const TMetaField m = MetaElements.GetField(ElemType, NetBase, Cod);
    // Group gtNil marks a code that the metadata doesn't give for this element type and network;
    // nothing is added and the caller gets no error.
    if (m.Group == gtNil)
        return;
    Fields.push_back(std::make_unique<TLabelField>(Cod, m.Cap, m.aType));
}

void TLabelParams::AddFormulaField()
{
    // Every formula field gets the same code, so Cod can't tell two of them apart; the expression
    // itself belongs in Formula.
    Fields.push_back(std::make_unique<TLabelField>(QStringLiteral("Формула"), QStringLiteral("Формула"), tpFormula));
}

void TLabelParams::DeleteField(int Ind)
{
    if (Ind >= 0 && Ind < int(Fields.size()))
        Fields.erase(Fields.begin() + Ind);
}

bool TLabelParams::UpField(int Ind)
{
    if (Ind < 1 || Ind >= int(Fields.size()))
        return false;
    // Only the owning pointers change places, so a pointer from GetField still refers to the same
    // field at its new index. IsToPrevious travels with the field, which can regroup the lines.
    std::swap(Fields[Ind], Fields[Ind - 1]);
    return true;
}

bool TLabelParams::DownField(int Ind)
{
    // The cast to int matters for an empty list: size less one is then -1 and index 0 is refused,
    // while unsigned arithmetic would wrap round to a huge number.
    if (Ind < 0 || Ind >= int(Fields.size()) - 1)
        return false;
    std::swap(Fields[Ind], Fields[Ind + 1]);
    return true;
}

// The field stays owned by Fields; the pointer is valid until that field is deleted or the list is
// cleared. A bad index gives null.
TLabelField *TLabelParams::GetField(int Ind) const
{
    return Ind >= 0 && Ind < int(Fields.size()) ? Fields[Ind].get() : nullptr;
}

namespace {

// Stands in for real data, chosen by field type; Koef, Formula and the ranges have no effect on
// it.
QString SampleText(const TLabelField &f)
{
    switch (f.fType) {
    case tpInt:
        return QStringLiteral("0");
    case tpFloat: {
        const QString fmt = f.Format.trimmed();
        if (fmt.isEmpty())
            return QStringLiteral("0");
        bool ok = false;
        const int n = fmt.toInt(&ok);
        if (!ok)
            return QStringLiteral("0");
        // Format is the number of decimals here: "2" gives 0.00, and "25" is cut to 20 zeros. Text
        // that isn't a whole number took the plain 0 above.
        return QStringLiteral("0.") + QString(std::clamp(n, 0, 20), QLatin1Char('0'));
    }
    case tpBool:
        return QStringLiteral("Да");
    case tpDate: {
        const QString fmt = f.Format.trimmed();
        // Uses the current moment, so the sample and its width can differ from one drawing to the
        // next.
        return QDateTime::currentDateTime().toString(fmt.isEmpty() ? QStringLiteral("dd.MM.yyyy") : fmt);
    }
    case tpFormula:
        return QStringLiteral("Формула");
    default:
        return QStringLiteral("aaa");
    }
}

struct TSampleLine
{
    // Index of the field that opened the line; its font is used for the whole line, including the
    // fields that continue it.
    int first = 0;
    QString text;
    int height = 0;
};

} // namespace

// Works in two passes: the first joins fields into lines and measures them, the second draws,
// since the block can be centred only once its full size is known. The returned reference is to
// the member, which the next call replaces.
const QImage &TLabelParams::MakePreview()
{
    preview = QImage(100, 100, QImage::Format_RGB32);
    preview.fill(Qt::white);
    std::vector<TSampleLine> lines;
    int W = 0, H = 0;
    for (int i = 0; i < int(Fields.size()); ++i) {
        const TLabelField &f = *Fields[i];
        // The first field opens a line even with IsToPrevious set, so lines.back() below always
        // has an element.
        const bool starts = i == 0 || !f.IsToPrevious;
        if (starts)
            lines.push_back({i, QString(), 0});
        QString s = SampleText(f);
        if (!f.Pref.isEmpty())
            s = f.Pref + s;
        if (!f.Post.isEmpty())
            s += f.Post;
        TSampleLine &l = lines.back();
        l.text += s;
        int w = 0, h = 0;
        // Measures the whole joined text again after each field, so the last call for a line gives
        // its final width.
        MeasureLabelText(Fields[l.first]->Font, Fields[l.first]->Font.Size, l.text, w, h);
        l.height = h;
        // Continuing fields keep the line's font and so its height; adding h for them too would
        // count the line twice.
        if (starts)
            H += h;
        W = std::max(W, w);
    }
    // Centres the block in the 100 by 100 picture: W = 60 and H = 32 give left 20, top 34, right
    // 80, bottom 66. A block wider than 100 gets a negative left and is cut off at both sides.
    const int left = 50 - W / 2, top = 50 - H / 2, right = left + W, bottom = top + H;
    QPainter p(&preview);
    p.setPen(QPen(ColorToQColor(LinesColor), 1));
    // The fill is painted first, as it would otherwise cover the frame and the text.
    if (IsFill)
        p.fillRect(QRect(left, top, right - left, bottom - top), ColorToQColor(FillColor));
    if (LeftFrame)
        p.drawLine(left, top, left, bottom);
    if (RightFrame)
        p.drawLine(right, top, right, bottom);
    if (TopFrame)
        p.drawLine(left, top, right, top);
    if (BottomFrame)
        p.drawLine(left, bottom, right, bottom);
    int t = top;
    const int align = TextAlign == taCenter ? Qt::AlignHCenter : TextAlign == taRight ? Qt::AlignRight : Qt::AlignLeft;
    for (int i = 0; i < int(lines.size()); ++i) {
        const TLabelFont &font = Fields[lines[i].first]->Font;
        const int b = t + lines[i].height;
        // The last line ends exactly at bottom, so its floor line is skipped when the bottom frame
        // has already been drawn there.
        if (IsFloor && !(BottomFrame && i == int(lines.size()) - 1)) {
            // The pen is set again on each pass because drawing the previous line's text left it
            // in the font's colour.
            p.setPen(QPen(ColorToQColor(LinesColor), 1));
            p.drawLine(left, b, right, b);
        }
        p.setFont(LabelQFont(font, font.Size));
        p.setPen(ColorToQColor(font.Color));
        p.drawText(QRect(left, t, right - left, b - t), align | Qt::AlignVCenter | Qt::TextSingleLine, lines[i].text);
        t = b;
    }
    return preview;
}
