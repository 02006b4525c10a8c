/*
 * Keeps compiled scripts under their formula texts and adjusts how many it keeps to how often
 * lookups succeed. TParseCache asks TLiteCache, keyed by the text itself, and then THardCache,
 * keyed by the text with its numbers taken out; new scripts are offered to both. Each cache
 * registers its counters as parser variables and has the parser compile two formulas over them,
 * one saying when to change the limit and one giving the new limit. SetName supplies the variable
 * names, so resizing starts only after it has run with a parser among the owners.
 */
#include "formula/ParseCache.h"

#include "formula/EventManager.h"
#include "formula/Parser.h"

#include <cmath>

namespace formula {

namespace {

// Updates the value in place, because the parser variable is registered with this object's
// address.
void IncrementValue(TValue &Value)
{
    Value = MakeValue(static_cast<int32_t>(ConvertValue(Value, vtInteger).Signed32 + 1));
}

// Keeps the type, sets the data to 0.
void ZeroData(TValue &Value)
{
    std::memset(Value.ByteArray, 0, sizeof Value.ByteArray);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TLiteCache

TLiteCache::TLiteCache(QObject *AOwner) : TNotifyControl(AOwner)
{
    FList.SetListType(ltHash);
    FEventManager = new TEventManager(this);
    // Smart mode stays on only if a parser is found among the owners. Nothing is compiled yet, as
    // the variables come with SetName.
    SetSmartCache(true);
}

TLiteCache::~TLiteCache()
{
    // Must come before BeginDestroy, which deletes the event manager that Disconnect still uses.
    Disconnect();
    Clear();
    BeginDestroy();
}

// Remembers the nearest parser among the owners. A parser that is being destroyed is reported as
// nullptr, so callers must test the result each time.
TParser *TLiteCache::FindParser() const
{
    if (!FParser) {
        // While the parser is being built its object is no TParser yet: nothing is remembered.
        for (QObject *o = Owner(); o && !FParser; o = o->parent())
            FParser = dynamic_cast<TParser *>(o);
    }
    return IsAlive(FParser.data()) ? FParser.data() : nullptr;
}

bool TLiteCache::FindParser(TParser *&AParser) const
{
    AParser = FindParser();
    return AParser != nullptr;
}

void TLiteCache::SetCacheType(TListType Value)
{
    FList.SetListType(Value);
    FCheck = Value == ltFast;
}

void TLiteCache::SetMaxCountToCache(int32_t Value)
{
    FMaxCount = MakeValue(Value);
}

void TLiteCache::SetMinCountToCache(int32_t Value)
{
    if (Value < 1)
        throw EListError(FormatText(QStringLiteral("MinCountToCache must be at least 1, not %d"), {Value}));
    FMinCount = MakeValue(Value);
}

// Variable names combine the owner's name with this one, so the owner should be named first: an
// owner "Main" gives "Main.LiteCache.MatchCount", an unnamed one "Unknown.LiteCache.MatchCount".
// Both formulas are reset to their defaults here, replacing any set earlier.
void TLiteCache::SetName(const QString &Value)
{
    TNotifyControl::SetName(Value);
    const QString owner = Owner() && !Owner()->objectName().isEmpty() ? Owner()->objectName()
                                                                       : QStringLiteral("Unknown");
    const auto name = [&](const char *pattern) { return FormatText(QString::fromLatin1(pattern), {owner, Value}); };
    FMatchCountVariableName = name("%s.%s.MatchCount");
    FUsageCountVariableName = name("%s.%s.UsageCount");
    FMinCountToCacheVariableName = name("%s.%s.MinCountToCache");
    FMaxCountToCacheVariableName = name("%s.%s.MaxCountToCache");
    FCountToCacheVariableName = name("%s.%s.CountToCache");
    // The share of lookups that matched, scaled to the maximum: 35 matches in 40 lookups with a
    // maximum of 1000 ask for 875 entries.
    FCapacityFormula = FormatText(QStringLiteral("%s / %s * %s"),
                                  {FMatchCountVariableName, FUsageCountVariableName, FMaxCountToCacheVariableName});
    // Operators apply left to right within a term: the ratio and the bounds get brackets of their
    // own, or "a / b < 1 / 4" would read ((a / b) < 1) / 4 and never come true.
    FRestrictFormula = FormatText(QStringLiteral("((%0:s / %1:s) < (1 / 4)) or ((%0:s / %1:s) > (3 / 4))"),
                                  {FMatchCountVariableName, FUsageCountVariableName});
    FVariable.clear();
    AddVariableEntry(FVariable, FMatchCountVariableName, &FMatchCount);
    AddVariableEntry(FVariable, FUsageCountVariableName, &FUsageCount);
    AddVariableEntry(FVariable, FMinCountToCacheVariableName, &FMinCount);
    AddVariableEntry(FVariable, FMaxCountToCacheVariableName, &FMaxCount);
    AddVariableEntry(FVariable, FCountToCacheVariableName, &FCountToCache);
    FMatchCount = MakeValue(int32_t{0});
    FUsageCount = MakeValue(int32_t{0});
    Prepare();
}

void TLiteCache::SetCapacityFormula(const QString &Value)
{
    FCapacityFormula = Value;
    RequestPrepare();
}

void TLiteCache::SetRestrictFormula(const QString &Value)
{
    FRestrictFormula = Value;
    RequestPrepare();
}

// The work waits for the event loop, so when both formulas are set in a row, the first Prepare
// already sees the two new texts. Qt drops the queued call if the cache is destroyed before it
// runs.
void TLiteCache::RequestPrepare()
{
    QMetaObject::invokeMethod(this, [this] { Prepare(); }, Qt::QueuedConnection);
}

// Registers the counters that the parser does not know yet and compiles both formulas. False
// leaves the cache usable for storing and finding; only resizing depends on the scripts.
bool TLiteCache::Prepare()
{
    TParser *parser = FindParser();
    if (FVariable.empty() || !parser)
        return false;
    try {
        bool missing = false;
        for (const TVariable &v : FVariable)
            missing = missing || !parser->FindFunction(v.Name);
        if (missing) {
            parser->BeginUpdate();
            // Ends the parser's update on every way out, including the early return below and an
            // exception from the registration.
            struct EndUpdate
            {
                TParser *parser;
                ~EndUpdate() { parser->EndUpdate(); }
            } end{parser};
            for (const TVariable &v : FVariable) {
                PValue value = v.Variable;
                if (const TFunction *f = parser->FindFunction(v.Name)) {
                    // A known name is acceptable only if it stands for this very counter;
                    // otherwise the formulas would read someone else's value.
                    if (parser->GetFunctionByVariable(value) != f) {
                        FSmartCache = false; // the name belongs to someone else
                        return false;
                    }
                    continue;
                }
                const TVariableData data = MakeVariableData(v.Name, false, false, vtInteger);
                parser->SendParserMessage(pmRegisterVariable, reinterpret_cast<uintptr_t>(&data),
                                          reinterpret_cast<intptr_t>(value));
            }
        }
        FCapacityScript.clear();
        FRestrictScript.clear();
        parser->StringToScript(FCapacityFormula, FCapacityScript);
        parser->Optimize(FCapacityScript);
        parser->StringToScript(FRestrictFormula, FRestrictScript);
        parser->Optimize(FRestrictScript);
        return true;
    } catch (const Exception &) {
        // Clears both scripts even if only the second formula failed. Setup and Restrict take an
        // empty script as a sign not to resize.
        FCapacityScript.clear();
        FRestrictScript.clear();
        return false;
    }
}

// Turning the mode on without a parser leaves it off. Entries already stored are not touched
// either way.
void TLiteCache::SetSmartCache(bool Value)
{
    if (!Value) {
        Disconnect();
        FSmartCache = false;
        return;
    }
    TParser *parser = FindParser();
    FSmartCache = parser != nullptr;
    if (!parser)
        return;
    Connect();
    Prepare();
}

void TLiteCache::Connect()
{
    TParser *parser = FindParser();
    if (!parser)
        return;
    parser->Connect(FEventManager);
    FEventManager->NotifyManager()->Add(this);
}

void TLiteCache::Disconnect()
{
    // The event manager is a child of this cache and may already be going away when this runs.
    if (IsAlive(FEventManager)) {
        FEventManager->NotifyManager()->Delete(this);
        FEventManager->SetTargets(nullptr, nullptr);
    }
}

void TLiteCache::Notify(TNotifyType NotifyType, QObject *)
{
    switch (NotifyType) {
    case ntDisconnect:
        if (IsAlive(FEventManager))
            FEventManager->NotifyManager()->Delete(this);
        break;
    // The formulas are compiled anew after a compile notice, and smart mode then follows whether
    // that worked.
    case ntCompile: FSmartCache = Prepare(); break;
    default: break;
    }
}

// Texts containing "=" are refused. With the ltFast list type, texts longer than 512 characters
// are refused too.
bool TLiteCache::CanCache(const QString &Text) const
{
    if (FCheck && Text.size() > 512)
        return false;
    return !Text.contains(u'=');
}

// Picks the slots to overwrite in turn: with three entries it gives 0, 1, 2 and then 0 again.
int32_t TLiteCache::NextIndex()
{
    if (FIndex >= Count())
        FIndex = 0;
    return FIndex++;
}

// A key already present keeps its old script. Below the limit the entry is appended; at or above
// it, an existing slot is overwritten, so a lowered limit does not by itself shorten the list
// here.
void TLiteCache::Store(const QString &Key, const TByteDynArray &Script)
{
    TStrings &list = FList.List();
    if (list.IndexOf(Key) >= 0)
        return;
    list.BeginUpdate();
    if (list.Count() < CountToCache()) {
        list.AddObject(Key, new TCacheData{Script});
    } else {
        const int32_t i = NextIndex();
        // The old script must be freed before its slot is overwritten, as the pointer is lost
        // afterwards.
        delete Data(i);
        list.Put(i, Key);
        list.PutObject(i, new TCacheData{Script});
    }
    list.EndUpdate();
}

void TLiteCache::Add(const QString &Text, const TByteDynArray &Script)
{
    if (FEnabled && CanCache(Text))
        Store(Text, Script);
}

// Returns a copy, which lets THardCache write numbers into the result without changing the stored
// script. An empty result means a miss. The match is counted before Setup runs, so the current
// lookup is part of the ratio judged there.
TByteDynArray TLiteCache::Lookup(const QString &Key)
{
    TByteDynArray result;
    const int32_t i = FList.List().IndexOf(Key);
    if (i >= 0) {
        if (const TCacheData *data = Data(i))
            result = data->Script;
        if (FSmartCache)
            IncrementValue(FMatchCount);
    }
    Setup();
    return result;
}

TByteDynArray TLiteCache::Find(const QString &Text)
{
    if (!FEnabled || !CanCache(Text))
        return {};
    return Lookup(Text);
}

void TLiteCache::Clear()
{
    TStrings &list = FList.List();
    for (int32_t i = 0; i < list.Count(); ++i)
        delete Data(i);
    list.Clear();
    FIndex = 0;
    ZeroData(FMatchCount);
    ZeroData(FUsageCount);
}

// Needs a live parser; Restrict and Setup check for one before calling.
int32_t TLiteCache::Run(TByteDynArray &Script)
{
    return ConvertValue(*FindParser()->Execute(Script), vtInteger).Signed32;
}

bool TLiteCache::Restrict()
{
    TParser *parser = FindParser();
    return parser && !FRestrictScript.empty() && Run(FRestrictScript) == parser->TrueValue();
}

// Counts the lookup and, once per CountToCache lookups, considers a new limit. With a limit of 40,
// the 40th lookup triggers the check; if 35 matched, the ratio 0.875 lies above 3/4, the default
// formula gives 875 for a maximum of 1000, and both counters start again from 0.
void TLiteCache::Setup()
{
    if (!FEnabled || !FSmartCache)
        return;
    FSmartCache = FindParser() != nullptr;
    if (!FSmartCache || FCapacityScript.empty())
        return;
    IncrementValue(FUsageCount);
    if (FUsageCount.Signed32 % std::max(CountToCache(), 1) != 0)
        return;
    // With the ratio in the middle band the counters run on, so the next check judges the longer
    // history.
    if (!Restrict())
        return;
    // The upper bound is raised to the minimum when it lies below it, because std::clamp requires
    // ordered bounds: a minimum of 100 with a maximum of 50 gives 100.
    SetCountToCache(std::clamp(Run(FCapacityScript), std::max(FMinCount.Signed32, 1),
                               std::max(FMaxCount.Signed32, FMinCount.Signed32)));
    FMatchCount = MakeValue(int32_t{0});
    FUsageCount = MakeValue(int32_t{0});
}

// ---------------------------------------------------------------------------------------------
// THardCache

THardCache::THardCache(QObject *AOwner) : TLiteCache(AOwner)
{
    SetMaxCountToCache(1000);
}

// Builds the key and returns the numbers taken out in Values. The caller must have made sure that
// a parser exists.
QString THardCache::Template(const QString &Text, TValueArray &Values)
{
    TParser *parser = FindParser();
    QString key = MakeNumberTemplate(
        Text, QStringLiteral("?"), Values, *parser->FData(),
        [parser](const QString &word) { return parser->FindType(word) != nullptr; }, parser->DecimalSeparator());
    // Texts share a script only when their numbers are of the same kinds: the compiler types its
    // terms by them.
    key += QChar(0x1F);
    // Each number adds three characters: its type, the type of its literal and its sign. A
    // positive number with both types equal to 2 adds "cc+".
    for (const TValue &v : Values) {
        key += QChar(u'a' + v.ValueType);
        key += QChar(u'a' + LiteralOf(v).ValueType);
        key += std::signbit(RealOf(v)) ? u'-' : u'+';
    }
    return key;
}

void THardCache::Add(const QString &Text, const TByteDynArray &Script)
{
    if (!Enabled() || !FindParser() || !CanCache(Text))
        return;
    TValueArray values;
    const QString key = Template(Text, values);
    // The key can be longer than the text, so it is tested again: 510 characters with two
    // one-digit numbers become 517, over the ltFast limit.
    if (!CanCache(key))
        return;
    // Kept only when refilling the text's own numbers gives the script back: then every number of
    // the template is the literal the compiler wrote, and another text's numbers fill it soundly.
    TByteDynArray check = Script;
    int32_t counter = 0;
    if (!values.empty()) {
        FillNumberTemplate(check.data(), counter, values, ScriptType() == stScript ? 1 : 0);
        if (counter != static_cast<int32_t>(values.size()) || check != Script)
            return;
    }
    Store(key, Script);
}

// Texts that differ only in numbers of the same kinds share one entry: a script stored for "2*x+3"
// can serve "5*x+7" once 5 and 7 are written into the copy from Lookup.
TByteDynArray THardCache::Find(const QString &Text)
{
    if (!Enabled() || !FindParser() || !CanCache(Text))
        return {};
    TValueArray values;
    const QString key = Template(Text, values);
    TByteDynArray script = Lookup(key);
    if (!script.empty() && !values.empty()) {
        int32_t counter = 0;
        FillNumberTemplate(script.data(), counter, values, ScriptType() == stScript ? 1 : 0);
    }
    return script;
}

// ---------------------------------------------------------------------------------------------
// TParseCache

TParseCache::TParseCache(QObject *AOwner) : TComponent(AOwner)
{
    // Both caches are owned by this object, so their search for a parser passes through it to its
    // own owners, and BeginDestroy deletes them.
    FLiteCache = new TLiteCache(this);
    FHardCache = new THardCache(this);
    WriteScriptType(stScript);
}

TParseCache::~TParseCache()
{
    BeginDestroy();
}

void TParseCache::SetName(const QString &Value)
{
    // Must come first, since the caches build their variable names from it. The two fixed names
    // below keep their counters apart in the parser.
    TComponent::SetName(Value);
    FLiteCache->SetName(QStringLiteral("LiteCache"));
    FHardCache->SetName(QStringLiteral("HardCache"));
}

void TParseCache::WriteScriptType(TScriptType Value)
{
    FScriptType = Value;
    FLiteCache->SetScriptType(Value);
    FHardCache->SetScriptType(Value);
}

void TParseCache::SetCacheType(TListType Value)
{
    FLiteCache->SetCacheType(Value);
    FHardCache->SetCacheType(Value);
}

void TParseCache::SetSmartCache(bool Value)
{
    FLiteCache->SetSmartCache(Value);
    FHardCache->SetSmartCache(Value);
}

// An empty script counts as a miss. The second cache is asked only then, so its counters see just
// the lookups that the first could not answer.
TByteDynArray TParseCache::Find(const QString &Text)
{
    TByteDynArray script = FLiteCache->Find(Text);
    return script.empty() ? FHardCache->Find(Text) : script;
}

void TParseCache::Add(const QString &Text, const TByteDynArray &Script)
{
    FLiteCache->Add(Text, Script);
    FHardCache->Add(Text, Script);
}

void TParseCache::Clear()
{
    FLiteCache->Clear();
    FHardCache->Clear();
}

} // namespace formula
