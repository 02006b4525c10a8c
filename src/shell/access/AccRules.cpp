/*
 * Loads the role's access levels and the view-only contours from the server, and answers what
 * level a key has. Both lists are kept sorted because the lookups bisect them. GetAccType combines
 * the two, so its answer for a contour depends on both having been loaded.
 */
#include "shell/access/AccRules.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "platform/core/TextError.h"
#include <algorithm>

QVector<TAccRules> AccRules;
TVeiwKonturs VeiwKonturs;

void LoadAccRules()
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    DM->AppServerThenOpen(QStringLiteral("GetMyAccRules"), {1}, {&ds});
    QVector<TAccRules> rules;
    rules.reserve(ds.RecordCount());
    // On a base object without base editing only these three keep their level; the rest is read-only.
    static const QStringList kept = {QStringLiteral("dat_obj_versions"), QStringLiteral("dat_obj_edit"), QStringLiteral("dat_obj_del")};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TAccRules r;
        r.RuleName = ds.FieldByName(QStringLiteral("ObjName")).AsString().toLower();
        r.CheckKontur = ds.FieldByName(QStringLiteral("CheckKontur")).AsBoolean();
        const int level = ds.FieldByName(QStringLiteral("AccessType")).AsInteger();
        // Normally the level is clamped to 0..2, so 5 becomes 2. In the read-only case 1 and 2
        // both become 1, and any other value gives 0.
        if (BaseEditAllowed || !IsBaseObject || kept.contains(r.RuleName))
            r.AccType = quint8(qBound(0, level, 2));
        else
            r.AccType = (level == 1 || level == 2) ? 1 : 0;
        rules.append(r);
    }
    ds.Close();
    std::sort(rules.begin(), rules.end(), [](const TAccRules &a, const TAccRules &b) { return a.RuleName < b.RuleName; });
    // The global list is replaced only here, so an exception while reading leaves the previous
    // rules in force.
    AccRules = rules;
}

int GetAccType(const QString &Key, int IdKontur)
{
    // This exact spelling needs no rule; "Read" would be looked up like other keys.
    if (Key == QLatin1String("read"))
        return 1;
    const QString name = Key.toLower();
    const auto it = std::lower_bound(AccRules.cbegin(), AccRules.cend(), name,
                                     [](const TAccRules &r, const QString &k) { return r.RuleName < k; });
    // lower_bound gives the first name not below the key, so equality must still be checked. A key
    // without a rule has no access.
    if (it == AccRules.cend() || it->RuleName != name)
        return 0;
    int level = it->AccType;
    // Only full access is lowered, and only for rules that check contours; 0 and 1 pass unchanged.
    if (level == 2 && IdKontur > 0 && it->CheckKontur && VeiwKonturs.Has(IdKontur))
        level = 1;
    return level;
}

void TVeiwKonturs::Load(int FromKont)
{
    items.clear();
    int obj = CurrObjectId, role = CurrRoleId;
    QString text;
    DM->AppServer(QStringLiteral("Konturs"), {VarRef(obj), FromKont, 0, VarRef(text), VarRef(role), 50, 0});
    // Cuts one number off the front per pass: "12, 7" gives 12, then 7 after trimming. A trailing
    // comma ends the loop, while an empty part before a comma raises the error.
    while (!text.isEmpty()) {
        const int comma = text.indexOf(QLatin1Char(','));
        const QString part = comma < 0 ? text : text.left(comma);
        text = comma < 0 ? QString() : text.mid(comma + 1);
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        // Skipping it would give full access inside a contour meant to be view-only.
        if (!ok)
            throw ETextError(QStringLiteral("Неверный номер контура в списке контуров только для просмотра: \"%1\"").arg(part));
        items.append(id);
    }
    std::sort(items.begin(), items.end());
}

bool TVeiwKonturs::Has(int IdKontur) const
{
    return std::binary_search(items.cbegin(), items.cend(), IdKontur);
}
