#pragma once
// Line edits that take numbers as they are typed: float fields (a typed "." or "," becomes the
// decimal separator of the application locale; digits, "-" and editing keys pass; every other
// key is dropped) and digits-only fields.
class QLineEdit;

void MakeFloatField(QLineEdit *Edit);
void MakeDigitsField(QLineEdit *Edit);
