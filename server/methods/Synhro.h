#pragma once
// The kinds of the synchronisation method Synhro(0, object id by reference, 0, kind): each kind
// positions the provider dspSynhro on its rows changed since a moment (ServerTimeMark form).
#include "MethodRegistry.h"

using SynhroKindRows = void (*)(MethodContext &c, const QString &since);

// Kind 0 (elements of the object; the moment is the client's own when it gives one):
// server/methods/SchemMethods.cpp.
void SynhroElements(MethodContext &c, const QString &since);
// Kind 1 (layers of the object): server/methods/LayerMethods.cpp.
void SynhroLayers(MethodContext &c, const QString &since);
// Kinds 2 (symbols), 3 (line styles), 4 (fill styles): server/methods/StyleMethods.cpp.
void SynhroSymbols(MethodContext &c, const QString &since);
void SynhroLineStyles(MethodContext &c, const QString &since);
void SynhroFillStyles(MethodContext &c, const QString &since);
