/*
 * Sets the styles' entries in MainHooks: the loading of line styles, symbols and fill styles, and
 * the two commands that open their lists. It also puts the registry's caption styles in front of
 * the links already in ElemFontLinks. LoadLineStyles sends the requests of the three loads ahead
 * when DM exists, then loads its own library.
 */
#include "styles/forms/StylesInstall.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "styles/forms/spr_FillStyles.h"
#include "styles/forms/spr_LineStyles.h"
#include <QApplication>

TElemFontLink CaptionFontLink(const QString &MetaName, TSOTextStyle *Style)
{
    // The two functions keep the bare Style pointer, so the style must outlive the link.
    return {MetaName,
            [Style] {
                QJsonObject o;
                Style->ToJSON(o);
                return o;
            },
            [Style](const QJsonObject &o) { Style->FromJSON(o); }};
}

QVector<TElemFontLink> RegistryFontLinks()
{
    QVector<TElemFontLink> links;
    TObjTypesRegistry &reg = ObjTypes();
    for (int i = 0; i < TObjTypesRegistry::Count(); ++i) {
        TObjTypeParams &p = reg.GetObjsArray(i);
        // The link refers to the style held by the registry entry; a type without one gives no
        // link.
        TSOTextStyle *style = p.fontStyle.get();
        if (!style)
            continue;
        links.append(CaptionFontLink(p.MetaName, style));
    }
    return links;
}

void InstallStyles(std::function<void()> UpdateSchemWindows)
{
    // The three lists are asked for at once (the symbols' list is mode 10): each load takes its
    // answer in turn.
    MainHooks.LoadLineStyles = [] {
        if (DM)
            DM->SendAhead({{QStringLiteral("LineStyles"), {0, QString(), TLineStyle::ListMode}, {&DM->cdsDop}},
                           {QStringLiteral("Symbols"), {0, QString(), 10}, {&DM->cdsSpisok}},
                           {QStringLiteral("LineStyles"), {0, QString(), TFillStyle::ListMode}, {&DM->cdsDop}}});
        LineStylesManadger.Load();
    };
    MainHooks.LoadSymbols = [] { SymbolsManadger.Load(); };
    MainHooks.LoadFillStyles = [] { FillStylesManadger.Load(); };
    // The registry's styles come first; whoever filled the links before keeps theirs after them.
    static bool linked = false;
    // A second call would capture the wrapper made by the first as previous and list the
    // registry's links twice.
    if (!linked) {
        linked = true;
        ElemFontLinks = [previous = ElemFontLinks] {
            QVector<TElemFontLink> links = RegistryFontLinks();
            if (previous)
                links += previous();
            return links;
        };
    }
    // The reference books: modal, then every schematic window is repainted.
    MainHooks.Actions[QStringLiteral("acLineStyles")] = [UpdateSchemWindows] {
        {
            // The inner block destroys the form before the schematic windows are repainted.
            TLineStylesForm form(QApplication::activeWindow());
            form.exec();
        }
        CallHook(UpdateSchemWindows);
    };
    MainHooks.Actions[QStringLiteral("acFillStyles")] = [UpdateSchemWindows] {
        {
            TFillStylesForm form(QApplication::activeWindow());
            form.exec();
        }
        CallHook(UpdateSchemWindows);
    };
}
