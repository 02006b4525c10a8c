/*
 * Keeps the list of thematic maps, switches them on and off, and mirrors them as checkable actions
 * in a gallery menu. Load fills the list from the server; Add, Update and Delete change single
 * maps, and each rebuilds the gallery. A click on an action goes through ThemeMapActionExecute to
 * Active, which toggles the map and clears its rivals, and the check marks are then set again from
 * the maps. InstallThemeMaps hooks this into painting, label placement, schematic reloads and view
 * modes. Most of those hooks use an existing manager and do nothing without one.
 */
#include "thememaps/VLThemeMapManadger.h"
#include "labels/VLLabelsPlacing.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/VLCaptionObject.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "thememaps/forms/GetDictionaryValue.h"
#include "thememaps/forms/VLThemeMaps.h"
#include "viewmodes/Legends.h"
#include "viewmodes/ViewModes.h"
#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QMenu>

TThemeMapManadger::~TThemeMapManadger()
{
    // The elements go with the objects manager: nothing to switch off.
    themeMaps.clear();
}

int TThemeMapManadger::ActiveNetBase()
{
    // Without an objects manager the result is -1, so CreateGallery then lists just the maps whose
    // own network is -1.
    return ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
}

// Active maps are switched off before they are destroyed, so that they can undo their effect on
// the elements. The gallery is not rebuilt here; the caller does that, as Load does.
void TThemeMapManadger::Clear()
{
    for (const auto &m : themeMaps)
        if (m->IsActive())
            m->SetIsActive(false);
    themeMaps.clear();
}

void TThemeMapManadger::Load()
{
    {
        const TWaitScope wait;
        Clear();
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        // Closes the shared data set on every exit, also when the request or a map's reading
        // throws.
        TCloseOnExit guard{ds};
        DM->AppServerThenOpen(QStringLiteral("ThemeMaps"), {0, QString(), 0}, {&ds});
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int tip = ds.FieldByName(u"Tip").AsInteger();
            std::unique_ptr<TThemeMap> m = NewThemeMap(tip, this);
            if (!m) {
                AddMessageLine(QStringLiteral("Тематическая карта \"%1\": неизвестный вид %2, пропущена")
                                   .arg(ds.FieldByName(u"Caption").AsString())
                                   .arg(tip));
                continue;
            }
            m->LoadFromBase(&ds);
            // Maps keep the order of the rows. CreateGallery starts a heading whenever the object
            // type changes, so the maps of one type have to arrive next to each other to share
            // one.
            themeMaps.push_back(std::move(m));
        }
    }
    CreateGallery();
}

// Returns null for an unknown kind and leaves the list as it was. The returned pointer stays owned
// by the list and is valid until that map is deleted or the list is cleared.
TThemeMap *TThemeMapManadger::Add(int Id, int Tip)
{
    std::unique_ptr<TThemeMap> m = NewThemeMap(Tip, this);
    if (!m)
        return nullptr;
    // The id goes in first: LoadFromBase gets no data row here, so the id is what identifies the
    // map to read.
    m->fId = Id;
    m->LoadFromBase(nullptr);
    // The new map goes before the first one of its object type, or to the end if there is none.
    // With types 3, 3, 7 a new map of type 7 lands at index 2, so the types stay grouped for the
    // gallery headings.
    auto at = std::find_if(themeMaps.begin(), themeMaps.end(), [&](const auto &x) { return x->fObjType == m->fObjType; });
    TThemeMap *raw = m.get();
    themeMaps.insert(at, std::move(m));
    CreateGallery();
    return raw;
}

// Rereads a map after it was changed, or adds it when the id is not in the list. A map that was
// active is off afterwards and has to be chosen again.
void TThemeMapManadger::Update(int Id, int Tip)
{
    {
        const TWaitScope wait;
        if (TThemeMap *m = Find(Id)) {
            if (m->IsActive())
                m->SetIsActive(false);
            // The kind decides which object NewThemeMap makes, so a changed kind needs a new
            // object. Delete frees the one m points to, and m must not be used after it.
            if (m->fType != Tip) {
                Delete(Id);
                Add(Id, Tip);
            } else {
                m->LoadFromBase(nullptr);
            }
        } else {
            Add(Id, Tip);
        }
    }
    CreateGallery();
}

void TThemeMapManadger::Delete(int Id)
{
    auto it = std::find_if(themeMaps.begin(), themeMaps.end(), [&](const auto &x) { return x->fId == Id; });
    if (it == themeMaps.end())
        return;
    // The map is switched off while it still exists; once erased it could no longer undo its
    // effect on the elements.
    if ((*it)->IsActive())
        (*it)->SetIsActive(false);
    themeMaps.erase(it);
    CreateGallery();
}

TThemeMap *TThemeMapManadger::Find(int Id) const
{
    for (const auto &m : themeMaps)
        if (m->fId == Id)
            return m.get();
    return nullptr;
}

// Toggles a map: an inactive one is switched on, an active one off. Two maps with the same object
// type and kind exclude each other, while maps that differ in either stay on together. Returns
// null just for an unknown id, so a non-null result does not tell whether the map is now on.
TThemeMap *TThemeMapManadger::Active(int Id)
{
    TThemeMap *m = Find(Id);
    if (!m)
        return nullptr;
    if (!m->IsActive()) {
        // The legends of this type and kind go before the switch, while a map that is merely being
        // turned off skips this whole block.
        Legends.DeleteByTMType(TObjType(m->ObjTypeIndex()), m->fType);
        for (const auto &o : themeMaps)
            if (o.get() != m && o->IsActive() && o->fObjType == m->fObjType && o->fType == m->fType) {
                // The style kind gives the elements their own look back before the new map.
                if (o->fType == tmtStyle)
                    o->SetIsActive(false);
                else {
                    o->ClearActive();
                    o->ClearCaps();
                }
            }
    }
    RunShowingErrors([m] { m->SetIsActive(!m->IsActive()); });
    return m;
}

// An active style map has to go through SetIsActive(false), which gives the elements their own
// look back. The others just drop their data and captions, whether active or not.
void TThemeMapManadger::DeactiveAll()
{
    Legends.DeleteAll(obNil);
    // The menu is not rebuilt: the maps stay in the list, so clearing the check marks is enough.
    for (const auto &m : themeMaps) {
        if (m->IsActive() && m->fType == tmtStyle) {
            m->SetIsActive(false);
            continue;
        }
        m->ClearActive();
        m->ClearCaps();
    }
    UncheckGallery();
    CallHook(MainServices.UpdateSchemWindows);
}

void TThemeMapManadger::UpdateViews()
{
    const int base = ActiveNetBase();
    for (const auto &m : themeMaps)
        if (m->IsActive() && m->fNetBase == base) {
            // Off and on again makes the map compute its content anew. Each map has its own
            // RunShowingErrors call, so the refresh is guarded map by map.
            RunShowingErrors([&m] {
                m->SetIsActive(false);
                m->SetIsActive(true);
            });
        }
    CallHook(MainServices.UpdateSchemWindows);
}

// Drops the captions but leaves the maps active, because ReloadActive later finds the maps to
// restore by that state.
void TThemeMapManadger::ClearElems()
{
    for (const auto &m : themeMaps)
        if (m->IsActive())
            m->ClearCaps();
}

// Second half of a schematic reload, after ClearElems: each active map discards its old data and
// is activated again on the new elements.
void TThemeMapManadger::ReloadActive()
{
    for (const auto &m : themeMaps)
        if (m->IsActive())
            RunShowingErrors([&m] {
                m->ClearActive();
                m->SetIsActive(true);
            });
}

// Paints in list order, so where two maps overlap the later one lies on top.
void TThemeMapManadger::PaintAll(const TSchemViewParams &ViewParams)
{
    for (const auto &m : themeMaps)
        if (m->IsActive())
            m->Paint(ViewParams);
}

QMenu *TThemeMapManadger::AcList() const
{
    // The main window's list (its ribbon button takes it when the page is made).
    QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acThemeMaps")) : nullptr;
    auto *window = a ? qobject_cast<QWidget *>(a->parent()) : nullptr;
    // Any missing link, be it the hook, the action, its window or the menu, gives null.
    // CreateGallery then still builds the actions, just without showing them in a menu.
    return window ? window->findChild<QMenu *>(QStringLiteral("ThemeMapsList"), Qt::FindDirectChildrenOnly) : nullptr;
}

QList<QAction *> TThemeMapManadger::GalleryActions() const
{
    QList<QAction *> out;
    // The action groups share this parent but are not QActions, and the section headings belong to
    // the menu, so the result holds map actions alone. Before the first CreateGallery it is empty.
    if (fActions)
        out = fActions->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    return out;
}

void TThemeMapManadger::CreateGallery()
{
    QMenu *menu = AcList();
    if (menu)
        menu->clear();
    // Replacing the holder destroys the old actions and groups, which are its children, and also
    // cuts the old aboutToShow connection, for which it is the context. Repeated rebuilds
    // therefore leave a single connection on the menu.
    fActions = std::make_unique<QObject>();
    const int base = ActiveNetBase();
    fGalleryBase = base;
    // The network may be chosen after the maps were read: the list follows it when opened.
    if (menu)
        QObject::connect(menu, &QMenu::aboutToShow, fActions.get(), [this] {
            // The base used for the build is remembered, so opening the menu again under the same
            // network costs no rebuild.
            if (fGalleryBase != ActiveNetBase())
                CreateGallery();
        });
    QHash<int, QActionGroup *> groups;
    int n = 0;
    int prevType = 0;
    for (const auto &m : themeMaps) {
        // A map with network -1 is listed under every network, another just under its own: with
        // base 3, maps of -1 and 3 appear and one of 5 is skipped.
        if (m->fNetBase != -1 && m->fNetBase != base)
            continue;
        const QString typeCap = ObjTypes()[TObjType(m->ObjTypeIndex())].Cap;
        // The count is tested as well because prevType starts at 0, and a first map of object type
        // 0 would otherwise get no heading.
        if (n == 0 || m->fObjType != prevType) {
            if (menu)
                menu->addSection(typeCap);
        }
        prevType = m->fObjType;
        auto *a = new QAction(m->fCaption, fActions.get());
        a->setObjectName(QStringLiteral("ThemeMapAction%1").arg(m->fId));
        a->setToolTip(m->fCaption);
        a->setCheckable(true);
        a->setChecked(m->IsActive());
        a->setData(m->fId);
        // Joins object type and kind into one key, for example 12 and 3 into 120003. Keys stay
        // distinct as long as kinds lie between 0 and 9999.
        const int key = m->fObjType * 10000 + m->fType;
        QActionGroup *&g = groups[key];
        if (!g) {
            g = new QActionGroup(fActions.get());
            // At most one action per group is checked, and a click on the checked one may uncheck
            // it, which matches the toggle in Active.
            g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        g->addAction(a);
        QObject::connect(a, &QAction::triggered, a, [this, a] { ThemeMapActionExecute(a); });
        if (menu)
            menu->addAction(a);
        ++n;
    }
    CallHook(MainServices.UpdateSchemWindows);
}

void TThemeMapManadger::UncheckGallery()
{
    for (QAction *a : GalleryActions())
        a->setChecked(false);
}

void TThemeMapManadger::ThemeMapActionExecute(QAction *Action)
{
    const int id = Action->data().toInt();
    TThemeMap *m = Active(id);
    // The group may have unchecked the others itself; the maps are the truth.
    for (QAction *a : GalleryActions())
        if (TThemeMap *x = Find(a->data().toInt()))
            a->setChecked(x->IsActive());
    // The id no longer has a map, so the loop above passed this action over and its check mark is
    // removed here.
    if (!m)
        Action->setChecked(false);
    CallHook(MainServices.UpdateSchemWindows);
}

// --- Installation ------------------------------------------------------------------------------

namespace {

// The manager when it exists; the seams never make one.
TThemeMapManadger *Existing()
{
    return ObjectsManadger ? ObjectsManadger->ThemeMapManadger.get() : nullptr;
}

// A map caption in the placement, as the element captions go in: visible, its element shown and
// in the view, at least 4 pixels both ways.
void AddMapCaption(TObjCapsPlacer &Placer, TVLCaptionObject *Cap)
{
    TSchemObject *parent = Cap ? Cap->Parent() : nullptr;
    if (!parent || !Cap->Visible() || !parent->IsVisible(&Placer.ViewParams))
        return;
    const TRealRect r = Cap->GetRect(Placer.ViewParams);
    const double w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w > 3.5 && h > 3.5)
        Placer.AddLabel(std::make_unique<TLabelObjCapPoint>(&Placer, Cap, parent, w, h));
}

} // namespace

TThemeMapManadger *MainThemeMapManadger()
{
    if (!ObjectsManadger)
        return nullptr;
    // Created on first use and owned by the objects manager, so it ends together with the elements
    // its maps refer to.
    if (!ObjectsManadger->ThemeMapManadger)
        ObjectsManadger->ThemeMapManadger = MakeOwned(new TThemeMapManadger(ObjectsManadger));
    return ObjectsManadger->ThemeMapManadger.get();
}

// Meant to run once: a second call would wrap the label hooks again and add another gallery
// rebuild, so every reload would do its work twice.
void InstallThemeMaps()
{
    SchemObjectLinks.PaintThemeMaps = [](const TSchemViewParams &vp) {
        if (TThemeMapManadger *m = Existing())
            m->PaintAll(vp);
    };
    // The schematic's elements go and come with a reload: the active maps drop what points at
    // them and read their data again (beside the labels, which do the same).
    const auto clearLabels = SchemObjectLinks.ClearLabels;
    SchemObjectLinks.ClearLabels = [clearLabels] {
        CallHook(clearLabels);
        if (TThemeMapManadger *m = Existing())
            m->ClearElems();
    };
    const auto deleteElemLabel = SchemObjectLinks.DeleteElemLabel;
    SchemObjectLinks.DeleteElemLabel = [deleteElemLabel](int Id, int TypeInd) {
        CallHook(deleteElemLabel, Id, TypeInd);
        if (TThemeMapManadger *m = Existing())
            for (const auto &map : m->themeMaps)
                if (map->IsActive() && map->fObjType == TypeInd)
                    map->DropElem(Id);
    };
    const auto updateLabels = SchemObjectLinks.UpdateLabels;
    SchemObjectLinks.UpdateLabels = [updateLabels] {
        CallHook(updateLabels);
        if (TThemeMapManadger *m = Existing())
            m->ReloadActive();
    };
    MainHooks.ThemeMapsLoad = [] {
        // Loading uses the creating accessor, because at this point there may be no manager yet.
        if (TThemeMapManadger *m = MainThemeMapManadger()) {
            RunShowingErrors([m] { m->Load(); });
        }
    };
    MainHooks.RebuildGalleries.push_back([] {
        if (TThemeMapManadger *m = Existing())
            m->CreateGallery();
    });
    ViewModeLinks.ThemeMapsUpdateViews = [] {
        if (TThemeMapManadger *m = Existing())
            m->UpdateViews();
    };
    ViewModeLinks.ThemeMapsDeactiveAll = [] {
        if (TThemeMapManadger *m = Existing())
            m->DeactiveAll();
    };
    TObjCapsPlacer::ThemeMapCaptions = [](TObjCapsPlacer &Placer) {
        if (TThemeMapManadger *m = Existing())
            for (const auto &map : m->themeMaps)
                if (map->IsActive() && !map->FixLabels())
                    for (int i = 0; i < map->CapsCount(); ++i)
                        AddMapCaption(Placer, map->GetCap(i));
    };
    MainHooks.Actions.insert(QStringLiteral("acThemeMaps"), [] { TThemeMapsForm::Open(); });
    MainHooks.Actions.insert(QStringLiteral("acRefreshThemeMaps"), [] {
        if (TThemeMapManadger *m = MainThemeMapManadger())
            m->UpdateViews();
    });
    PickDictionaryValues = [](const QString &DirQuery, const std::function<void(const QString &, int)> &Add) {
        TGetDictionaryValueForm::Pick(DirQuery, Add);
    };
}
