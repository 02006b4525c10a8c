#pragma once
// Which tabs, groups and actions of the ribbon the main window's state shows or enables: one
// table of conditions over the active contour, source, network and network kind. Targets that
// do not exist (yet) are skipped, so commands added later follow their row.
#include <QVector>

// The state the table reads.
struct TRibbonStateInput
{
    bool C = false;      // a contour is active
    bool S = false;      // a source is active
    bool N = false;      // a network type is selected
    int B = -1;          // the active network's kind: 0 heating ... 5 electric, -1 none
    bool TKO = false;    // an active waste type with a positive id
    bool LocalSC = true; // the object's coordinate system is the local one
};

using TRibbonCondition = bool (*)(const TRibbonStateInput &);

enum class TRibbonProp { Visible, Enabled };
enum class TRibbonTarget
{
    Tab,    // by caption
    Group,  // by name (`Export_RG`, see RibbonGroupNames)
    Action  // by name
};

struct TRibbonStateRule
{
    TRibbonProp Prop;
    TRibbonTarget Target;
    TRibbonCondition When;
    const char *Names; // comma-separated
};

// A group's name and its place: tab caption and group key of the ribbon table.
struct TRibbonGroupName
{
    const char *Name;
    const char *Tab;
    const char *Key;
};

// A hint that follows the state: the first row of an action whose condition holds gives its
// hint; when none holds the hint stays as it is.
struct TRibbonHintRule
{
    const char *Action;
    TRibbonCondition When;
    const char *Hint;
};

const QVector<TRibbonStateRule> &RibbonStateRules();
const QVector<TRibbonGroupName> &RibbonGroupNames();
const QVector<TRibbonHintRule> &RibbonHintRules();
