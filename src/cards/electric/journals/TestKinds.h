#pragma once
// The test kinds of the electric journals: the code stored in a test record's Tip, the element
// type whose tests it lists and its caption, in table order (codes 7 to 9 are not used); and the
// measurement page of each kind: its labels, controls and the fields they write.
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <QVector>

struct TTestKind
{
    int Code;
    TObjType ObjType;
    const char *Caption;
};

// The 13 kinds in table order.
const QVector<TTestKind> &TestKinds();
// The caption of the kind with that code; empty for a code no kind has.
QString TestKindCaption(int Code);

// How a measurement is typed: a number (locale separator), digits only, or free text.
enum class TMeasureKind { Number, Digits, Text };

struct TMeasureField
{
    const char *Label;
    const char *Control;
    TMeasureKind Kind;
    const char *Field;
    bool Device = false; // in the group "Прибор"
};

struct TTestPage
{
    int Code;
    const char *Page;
    QVector<TMeasureField> Fields;
};

// The pages of the kinds that have measurements (every code of TestKinds but none of 7..9).
const QVector<TTestPage> &TestPages();
// The page of a code; none for a code without measurements.
const TTestPage *TestPageOf(int Code);
