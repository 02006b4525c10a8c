#pragma once
// The main window's table commands: the single-instance window each opens (by network base
// where it differs), the class whose maker builds it (`MainHooks.WindowMakers`), its table type
// and owner element type, and the hint naming the module that brings the class while no maker
// is registered.
#include <QString>
#include <QVector>

struct TTableActionDef
{
    const char *Action;
    const char *Window;      // the window's object name
    const char *Class;       // the maker's name
    int TableType = 0;       // 0: a window without a table type
    int ParentType = 0;      // owner element type of the scheme tables (obTKam, obKotel), else obNil
    const char *Bases = "";  // network bases served ("01"); empty: every base
    const char *Module = ""; // hint while the class has no maker
    bool NeedsIstok = false; // opens only with an active source ("Нет активного источника!")
};

// A drop-down of the ribbon nested in another drop-down: the action carrying it and its items.
struct TRibbonSubMenuDef
{
    const char *Action;
    const char *Items; // comma-separated
};

const QVector<TTableActionDef> &TableActionDefs();
// The row of an action for a network base; none when the action opens nothing on that base (or
// is not a table command).
const TTableActionDef *TableActionFor(const QString &Action, int Base);
// The nested drop-downs ("Схемы" of the chamber and source menus).
const QVector<TRibbonSubMenuDef> &RibbonSubMenus();
// Actions that only open a drop-down list.
const QVector<const char *> &TableMenuActions();
