#pragma once
// The schematic rulers' label font (its family as the machine resolves it): what measures the
// labels measures with it.
#include <QFont>

QFont RulerFont();
