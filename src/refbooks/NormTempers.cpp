/*
 * Turns a mode number and a sparse map of slot values into the fixed argument list of one server
 * method, and supplies small input widgets and a save step for the dialogs around it. One table
 * says which slots a mode fills and NormSlotType says how a slot is converted, so NormTempersArgs
 * needs no code per mode. CallNormTempers sends the result through the shared DM and its cdsSpisok
 * dataset.
 */
#include "refbooks/NormTempers.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <stdexcept>

namespace {
struct TNormMode
{
    int Mode;
    QVector<int> Slots;
};

// The operations: list, new, update, delete of groups (31..35), periods (1..5), purposes
// (21..25) and regimes (11..15); the heat-loss reads 10 and 111 fill nothing.
const TNormMode kModes[] = {
    {31, {}}, {33, {4, 12, 13}}, {34, {1, 4, 12, 13}}, {35, {1}},
    {1, {2}}, {3, {2, 3, 4, 7, 8, 9, 10, 11, 13, 14}}, {4, {1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 14}}, {5, {1, 2}},
    {21, {}}, {22, {1}}, {23, {2, 3, 4, 12}}, {24, {1, 2, 3, 4, 12}}, {25, {1}},
    {11, {2, 3}}, {13, {2, 3, 4, 5, 6, 7, 8}}, {14, {1, 2, 3, 4, 5, 6, 7, 8}}, {15, {1, 2, 3}},
    {10, {}}, {111, {}},
};

// The result points into the static table, so callers must not free it; null means that the mode
// has no row.
const TNormMode *ModeOf(int Mode)
{
    for (const TNormMode &m : kModes)
        if (m.Mode == Mode)
            return &m;
    return nullptr;
}
} // namespace

TNormSlotType NormSlotType(int Slot)
{
    switch (Slot) {
    case 4:
    case 12: return TNormSlotType::Text;
    case 5:
    case 6:
    case 7:
    case 8:
    case 14: return TNormSlotType::Number;
    case 9:
    case 10:
    case 13: return TNormSlotType::Flag;
    // Slots 1, 2, 3, 11 and the closing mode slot 15 end up here, as would a number outside 1 to
    // 15.
    default: return TNormSlotType::Integer;
    }
}

QVector<int> NormModeSlots(int Mode)
{
    const TNormMode *m = ModeOf(Mode);
    return m ? m->Slots : QVector<int>();
}

// Tells apart what NormModeSlots cannot: mode 31 is known with an empty slot list, while mode 2
// has no row at all.
bool NormModeKnown(int Mode)
{
    return ModeOf(Mode) != nullptr;
}

QVariantList NormTempersArgs(int Mode, const QMap<int, QVariant> &Values)
{
    const TNormMode *m = ModeOf(Mode);
    if (!m)
        throw std::logic_error("NormTempers: unknown mode " + std::to_string(Mode));
    QVariantList args;
    // Positions are fixed, so unfilled slots still need a placeholder. Mode 35 with {1: 7} gives
    // 7, 0, 0, "", seven zeros, "", 0, 0 and then 35 as the fifteenth.
    for (int slot = 1; slot <= 14; ++slot) {
        const TNormSlotType t = NormSlotType(slot);
        if (!m->Slots.contains(slot)) {
            if (Values.contains(slot))
                throw std::logic_error("NormTempers: mode " + std::to_string(Mode) + " fills no slot " + std::to_string(slot));
            args << (t == TNormSlotType::Text ? QVariant(QString()) : QVariant(0));
            continue;
        }
        // A slot the mode fills but Values lacks raises nothing: the invalid QVariant converts to
        // 0, an empty text or false.
        const QVariant v = Values.value(slot);
        switch (t) {
        case TNormSlotType::Integer: args << v.toInt(); break;
        case TNormSlotType::Text: args << v.toString(); break;
        case TNormSlotType::Number: args << v.toDouble(); break;
        case TNormSlotType::Flag: args << v.toBool(); break;
        }
    }
    args << Mode;
    return args;
}

QVariant CallNormTempers(int Mode, const QMap<int, QVariant> &Values)
{
    QVector<TServerArg> args;
    // The arguments are built before cdsSpisok is closed, so a logic_error leaves the dataset as
    // it was.
    for (const QVariant &v : NormTempersArgs(Mode, Values))
        args << TServerArg(v);
    DM->cdsSpisok.Close();
    return DM->AppServer(QStringLiteral("NormTempers"), args);
}

QString NormMonthText(int Month)
{
    static const char *const months[] = {"",     "Январь",   "Февраль",  "Март",   "Апрель",  "Май",     "Июнь",
                                         "Июль", "Август",   "Сентябрь", "Октябрь", "Ноябрь", "Декабрь", "Среднегодовое"};
    return Month >= 0 && Month <= 13 ? QString::fromUtf8(months[Month]) : QString();
}

QLineEdit *MakeNormNumberEdit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(QStringLiteral("0"), Parent);
    e->setObjectName(QString::fromLatin1(Name));
    MakeFloatField(e);
    // Setting "0" emits textChanged once more, but with a text that is not empty, so the recursion
    // ends there.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
        if (t.isEmpty())
            e->setText(QStringLiteral("0"));
    });
    return e;
}

bool NormEditNumber(QLineEdit *Edit, const QString &Field, double &Value)
{
    bool ok = false;
    // Value is overwritten even when the conversion fails, so callers must look at the result
    // before using it.
    Value = QLocale().toDouble(Edit->text().trimmed(), &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Поле \"%1\": введено не число.").arg(Field));
        Edit->setFocus();
    }
    return ok;
}

QPlainTextEdit *MakeNormMemo(QWidget *Parent)
{
    auto *m = new QPlainTextEdit(Parent);
    m->setObjectName(QStringLiteral("PrimMemo"));
    m->setTabChangesFocus(true);
    m->setFixedHeight(60);
    return m;
}

void NormSaveOrSay(QDialog *Dialog, const std::function<bool()> &Save)
{
    bool ok = false;
    // If Save throws, ok keeps its false and the dialog stays open just as after a refused save.
    RunShowingErrors([&] { ok = Save(); });
    if (ok)
        Dialog->accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}
