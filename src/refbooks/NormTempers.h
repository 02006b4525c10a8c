#pragma once
// The calls of NormTempers, the server method of the normative temperatures: fifteen positional
// slots whose types are fixed, filled per mode from one table (a slot the mode does not fill
// carries integer 0, or an empty text in a text slot), and the pieces its dialogs share.
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The kinds of the slots 1 to 15.
enum class TNormSlotType { Integer, Text, Number, Flag };
TNormSlotType NormSlotType(int Slot);
// The slots a mode fills (1-based); empty for a mode that fills none, as for an unknown one.
QVector<int> NormModeSlots(int Mode);
bool NormModeKnown(int Mode);

// The fifteen arguments of a call: the mode's slots from Values (converted to their types), the
// others 0 or empty. Raises std::logic_error for an unknown mode or a value of a slot the mode
// does not fill.
QVariantList NormTempersArgs(int Mode, const QMap<int, QVariant> &Values = {});
// Closes cdsSpisok and calls NormTempers with those arguments; the call's answer.
QVariant CallNormTempers(int Mode, const QMap<int, QVariant> &Values = {});

// The month text of a code 0 to 13 (0 and codes outside: empty).
QString NormMonthText(int Month);
// A temperature edit of the dialogs: the number filter, "0" at first and whenever it is emptied.
QLineEdit *MakeNormNumberEdit(QWidget *Parent, const char *Name);
// The number of an edit in the locale; false with a message naming the field when the text does
// not convert (the focus goes to the edit).
bool NormEditNumber(QLineEdit *Edit, const QString &Field, double &Value);
// The note memo of the dialogs.
QPlainTextEdit *MakeNormMemo(QWidget *Parent);
// "Готово" of the group, period and purpose dialogs: runs Save (errors shown); on success the
// dialog is accepted, else "Ошибка сохранения" follows and it stays open.
void NormSaveOrSay(QDialog *Dialog, const std::function<bool()> &Save);
