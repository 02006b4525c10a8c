#pragma once
// The main window's commands: one QAction per command, named `ac...`, with caption, hint,
// category, shortcut and radio group, and their places on the ribbon.
#include <QString>
#include <QVector>

struct TActionDef
{
    const char *Name;
    const char *Caption;
    const char *Hint;     // empty: none
    const char *Category; // only groups the action in the action list
    const char *Shortcut; // portable text, empty: none
    int GroupIndex = 0;   // actions sharing a non-zero index form a radio group
    bool AutoCheck = false;
    bool Checked = false;
    // Shows a check mark that its handler sets itself (a click does not switch it).
    bool Toggle = false;
};

enum class TRibbonItemKind
{
    Large,
    Small,
    Picture,  // a small button that shows only its picture
    DropDown, // the button only opens its list
    Split     // the button runs the action, its arrow opens the list
};

struct TRibbonItemDef
{
    const char *Tab;
    const char *Group;
    const char *Action;
    TRibbonItemKind Kind = TRibbonItemKind::Small;
    const char *Items = ""; // actions of a drop-down, comma-separated; "-" a separator
};

struct TRibbonTabDef
{
    const char *Caption;
    const char *KeyTip;
    QVector<const char *> Groups;
};

const QVector<TActionDef> &MainActionDefs();
const QVector<TRibbonTabDef> &MainRibbonTabs();
const QVector<TRibbonItemDef> &MainRibbonItems();
