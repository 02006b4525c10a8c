#pragma once
// The thematic maps of the user: read from the server at start-up, listed in the ribbon's
// drop-down of the active network's kind, switched on and off there and painted with the
// schematic while active.
#include "thememaps/VLThemeMapObject.h"
#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QObject;

class TThemeMapManadger
{
public:
    explicit TThemeMapManadger(void *Owner) : ObjManager(Owner) {}
    ~TThemeMapManadger();
    TThemeMapManadger(const TThemeMapManadger &) = delete;
    TThemeMapManadger &operator=(const TThemeMapManadger &) = delete;

    void *ObjManager;
    std::vector<std::unique_ptr<TThemeMap>> themeMaps;

    int Count() const { return int(themeMaps.size()); }
    void Clear();
    // Every map of the user (mode 0); a row of an unknown kind is skipped and said.
    void Load();
    // Reads a new map (mode 2) and puts it beside the maps of its element type.
    TThemeMap *Add(int Id, int Tip);
    // Re-reads a loaded map (switched off first) or adds it.
    void Update(int Id, int Tip);
    // Switches the map off and drops it (the server row is gone already).
    void Delete(int Id);
    TThemeMap *Find(int Id) const;
    // Toggles the map; switching on switches off the maps of the same element type and kind.
    TThemeMap *Active(int Id);
    void DeactiveAll();
    // Reloads the data of the active maps of the active network's kind.
    void UpdateViews();
    void PaintAll(const TSchemViewParams &ViewParams);
    // Before the schematic's elements are freed: the active maps drop their captions, markers
    // and chart data (they stay on).
    void ClearElems();
    // After a load: the active maps read their data again.
    void ReloadActive();

    // The ribbon drop-down: one section per element type, one checkable item per map shown for
    // the active network's kind (every kind for -1).
    void CreateGallery();
    void UncheckGallery();
    // The drop-down the gallery fills; none while the ribbon has none.
    QMenu *AcList() const;
    // The gallery's item actions.
    QList<QAction *> GalleryActions() const;

    // The base of the active network (-1 without one).
    static int ActiveNetBase();

private:
    std::unique_ptr<QObject> fActions; // parent of the gallery's actions and groups
    int fGalleryBase = -2;
    void ThemeMapActionExecute(QAction *Action);
};

// The schematic's manager (made with the objects manager's first use); none without one.
TThemeMapManadger *MainThemeMapManadger();
// Fills the seams: painting, start-up loading, galleries, the ribbon's commands, the caption
// placement, the legends and the reference-book picker.
void InstallThemeMaps();
