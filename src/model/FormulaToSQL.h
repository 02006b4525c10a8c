#pragma once
// User formulas over element fields ("[code]", literals, "#value|caption#", "@type|id@" and the
// Russian keywords) turned into SQL expressions against the element query of GenQuery, the field
// codes a formula uses, and the colouring of a formula while it is typed.
#include "model/MetaElements.h"
#include <QString>

class QTextEdit;

// 1-based position of Ch in Text at or after From; 0 when none.
int PosCharFrom(QChar Ch, const QString &Text, int From);
// The keyword's SQL form, or the word unchanged.
QString TranslateFormulaWord(const QString &Word);
// The keyword's colour ($00BBGGRR), teal ($808000) for any other word.
int GetFormulaWordColor(const QString &Word);
// Adds the codes of the fields named in the formula (upper case, no repeats in any case).
void GetFormulaFieldCods(const QString &Formula, TCodsArr &Arr);
// Appends Cod unless the array holds it in any letter case.
void AddCodToArr(const QString &Cod, TCodsArr &Arr);
// Appends each code of Src that Dest lacks (exact comparison), in order.
void MergeCodsArr(TCodsArr &Dest, const TCodsArr &Src);
// The SQL expression of a formula for that element type; "#IdObject#" stays where an element
// is referenced. Raises ETextError (Russian) for a word that is neither a keyword nor a number, a
// field code that names no field, a list or dictionary value that is not an integer, or an
// element reference whose type or id is not one.
void FormulaToSQL(const QString &Formula, const TMetaElement *MetaElement, QString &SQL);
// Colours the formula of a rich-text box: keywords, fields, literals and values.
void ColorFormula(QTextEdit *RichEdit);
