#pragma once
// Comparators for sorting grid columns: 1 when A sorts after B, -1 before, 0 equal.
// Texts compare by UTF-16 code units, case-sensitively; NaN sorts before every number;
// false before true.
#include <QStringView>
#include <QtGlobal>

int CompareStrValues(QStringView A, QStringView B);
int CompareFloatValues(double A, double B);
int CompareIntValues(qint32 A, qint32 B);
int CompareBoolValues(bool A, bool B);
