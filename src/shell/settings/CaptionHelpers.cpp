/*
 * Composes captions for pipe sections and their end nodes from the fields of one row. The row is
 * reached through a getter function, RowReader converts its values, and NodeCaption chooses
 * between the plain node number, a consumer's address and a node code. Start and end share that
 * logic and differ only in the set of field names. A failed read travels up as false, and the
 * public functions turn it into an empty caption.
 */
#include "shell/settings/CaptionHelpers.h"
#include "shell/settings/TextHelpers.h"
#include <cmath>

TFieldGetter FieldGetterOf(const QVariantMap &Row)
{
    // A key present with a null value returns that null, while an absent key returns nullopt;
    // RowReader treats the first as empty and the second as failure.
    return [&Row](const QString &name) -> std::optional<QVariant> {
        const auto it = Row.constFind(name);
        if (it == Row.cend())
            return std::nullopt;
        return *it;
    };
}

QString MakeAddressCaption(const QString &StreetCap, const QString &ShortCap, const QString &House,
                           const QString &Block, const QString &Structure, const QString &Vvod,
                           const QString &Default, const TCaptionParams &Params)
{
    const TCaptionDeviders &d = Params.CaptionDeviders;
    QString r = Params.PotrNameType == 1 ? StreetCap : ShortCap;
    // The separator goes in front of a part only when some text already stands there, so a caption
    // without a street starts directly with the house. Street "A" and house "5" with an empty
    // separator give "A,5".
    auto add = [&r](const QString &part, const QString &sep) {
        if (part.isEmpty())
            return;
        if (r.isEmpty())
            r = part;
        else
            r += (sep.isEmpty() ? QStringLiteral(",") : sep) + part;
    };
    add(House, d.House);
    add(Block, d.Block);
    add(Structure, d.Structure);
    // An entry number of exactly "0" counts as no entry.
    if (Vvod != u"0")
        add(Vvod, d.Vvod);
    if (r.trimmed().isEmpty())
        r = Default;
    return r;
}

namespace {
// Field access with the conversions of a dataset field: a null value reads as an
// empty text or 0; a missing field or an unconvertible value fails.
class RowReader
{
public:
    explicit RowReader(const TFieldGetter &row) : fRow(row) {}

    bool Text(const QString &name, QString &out) const
    {
        const std::optional<QVariant> v = Get(name);
        if (!v)
            return false;
        if (v->isNull())
            out.clear();
        else if (v->typeId() == QMetaType::Double || v->typeId() == QMetaType::Float)
            out = FloatToLocaleStr(v->toDouble());
        else
            out = v->toString();
        return true;
    }

    bool Int(const QString &name, qint64 &out) const
    {
        const std::optional<QVariant> v = Get(name);
        if (!v)
            return false;
        if (v->isNull()) {
            out = 0;
            return true;
        }
        bool ok = false;
        switch (v->typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            // Halves round away from zero, so 2.5 reads as 3. The bound keeps the cast inside the
            // qint64 range, and infinities and NaN fail.
            const double d = std::round(v->toDouble());
            ok = std::isfinite(d) && std::fabs(d) < 9.0e18;
            out = ok ? qint64(d) : 0;
            break;
        }
        case QMetaType::QString:
            // Blank text or text such as "12.5" is not a whole number and fails.
            out = v->toString().trimmed().toLongLong(&ok);
            break;
        default:
            out = v->toLongLong(&ok);
        }
        return ok;
    }

private:
    std::optional<QVariant> Get(const QString &name) const { return fRow ? fRow(name) : std::nullopt; }
    // Held by reference, so the getter must outlive the reader.
    const TFieldGetter &fRow;
};

struct NodeFields
{
    QString schemId, node, tip, shortCap, number, block, structure, cod, abonNumber;
};

NodeFields MakeNodeFields(const QString &suffix, const QString &node)
{
    // The values follow the declaration order of NodeFields, so a member moved there must move
    // here too. The node field comes as a full name because it takes no suffix: "_NU" gives
    // "Tip_NU" beside plain "Nusel".
    return {QStringLiteral("SchemID") + suffix, node,
            QStringLiteral("Tip") + suffix, QStringLiteral("ShortCap") + suffix,
            QStringLiteral("Number") + suffix, QStringLiteral("Block") + suffix,
            QStringLiteral("Structure") + suffix, QStringLiteral("Cod") + suffix,
            QStringLiteral("AbonNumber") + suffix};
}

const NodeFields &StartNode()
{
    static const NodeFields f = MakeNodeFields(QStringLiteral("_NU"), QStringLiteral("Nusel"));
    return f;
}

const NodeFields &EndNode()
{
    static const NodeFields f = MakeNodeFields(QStringLiteral("_KU"), QStringLiteral("Kusel"));
    return f;
}

bool NodeCaption(const RowReader &row, const NodeFields &f, const TCaptionParams &params, QString &out)
{
    qint64 schemId = 0;
    if (!row.Int(f.schemId, schemId))
        return false;
    // With a zero or null scheme id the node field's own text is the caption, and the type and
    // code are not read.
    if (schemId == 0)
        return row.Text(f.node, out);

    qint64 tip = 0;
    if (!row.Int(f.tip, tip))
        return false;
    QString cod;
    if (!row.Text(f.cod, cod))
        return false;
    if (tip == params.PotrTip) {
        QString shortCap, number, block, structure, abon;
        if (!row.Text(f.shortCap, shortCap) || !row.Text(f.number, number) || !row.Text(f.block, block)
            || !row.Text(f.structure, structure) || !row.Text(f.abonNumber, abon))
            return false;
        shortCap = shortCap.trimmed();
        // The short caption fills both street arguments, so PotrNameType makes no difference here.
        // The code takes the place of the entry number, and the subscriber number is the fallback
        // when all the parts are blank.
        out = MakeAddressCaption(shortCap, shortCap, number.trimmed(), block.trimmed(), structure.trimmed(),
                                 cod.trimmed(), abon, params);
        return true;
    }
    qint64 node = 0;
    if (!row.Int(f.node, node))
        return false;
    // A negative node number marks an outlet: node -7 with code "12" gives "12[вых]", while node 7
    // gives "12".
    out = node < 0 ? cod + params.Usel_VhodVihod_Names.Vihod : cod;
    return true;
}

void NodeCaptionOrEmpty(const TFieldGetter &Row, const NodeFields &f, QString &Caption, const TCaptionParams &Params)
{
    // A failed read leaves Caption untouched, so it is cleared to keep the previous row's text
    // from staying.
    if (!NodeCaption(RowReader(Row), f, Params, Caption))
        Caption.clear();
}
}

void GetNuselCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params)
{
    NodeCaptionOrEmpty(Row, StartNode(), Caption, Params);
}

void GetKuselCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params)
{
    NodeCaptionOrEmpty(Row, EndNode(), Caption, Params);
}

void GetUchCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params)
{
    const RowReader row(Row);
    QString start, end;
    if (NodeCaption(row, StartNode(), Params, start) && NodeCaption(row, EndNode(), Params, end))
        Caption = start + QStringLiteral(" - ") + end;
    else
        Caption.clear();
}
