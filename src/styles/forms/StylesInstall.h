#pragma once
// Plugs the symbols and styles into the program at start-up: the loading steps of the three
// libraries, the caption styles of the element types for the caption-font store, and the
// reference-book commands of the line and fill styles.
#include "shell/settings/VLFonts.h"
#include <QVector>
#include <functional>

// UpdateSchemWindows repaints every schematic window after a list window closes.
void InstallStyles(std::function<void()> UpdateSchemWindows);

class TSOTextStyle;

// The link of one caption style to the user's caption fonts under "Font_" + MetaName.
TElemFontLink CaptionFontLink(const QString &MetaName, TSOTextStyle *Style);
// The caption styles of the element-type registry, in registry order.
QVector<TElemFontLink> RegistryFontLinks();
