#pragma once
// Line edits that take numbers as they are typed: float fields (a typed "." or "," becomes the
// decimal separator of the application locale; digits, "-" and editing keys pass; every other
// key is dropped) and digits-only fields.
class QLineEdit;
class QString;

void MakeFloatField(QLineEdit *Edit);
void MakeDigitsField(QLineEdit *Edit);
// A number as a float field shows it: the locale's separator, no digit grouping ("1000,5").
QString FloatFieldText(double Value);
