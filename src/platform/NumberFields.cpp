/*
 * Filters key presses before the line edit sees them: returning true from the filter drops the
 * key, false lets the edit handle it. Each field gets its own filter object, owned by the edit and
 * deleted with it.
 */
#include "platform/NumberFields.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {
class TNumberKeyFilter : public QObject
{
public:
    TNumberKeyFilter(QObject *Owner, bool Float) : QObject(Owner), fFloat(Float) {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(ev);
        const QString t = ke->text();
        if (t.size() != 1 || ke->key() == Qt::Key_Backspace || (ke->modifiers() & Qt::ControlModifier))
            return false; // navigation, editing and shortcuts
        const QChar ch = t.at(0);
        if (!ch.isPrint())
            return false; // Tab, Enter, Escape: focus moves and dialog keys
        // Restricted to ASCII, since isDigit also accepts digits of other scripts, such as
        // Arabic-Indic ones.
        if (ch.isDigit() && ch.unicode() < 128)
            return false;
        if (!fFloat)
            return true;
        if (ch == QLatin1Char('-'))
            return false;
        // The typed key is swallowed and the locale's separator inserted instead, replacing any
        // selection: under a Russian locale "1.5" becomes "1,5".
        if (ch == QLatin1Char(',') || ch == QLatin1Char('.'))
            static_cast<QLineEdit *>(obj)->insert(QLocale().decimalPoint());
        return true;
    }

private:
    bool fFloat;
};
} // namespace

void MakeFloatField(QLineEdit *Edit)
{
    Edit->installEventFilter(new TNumberKeyFilter(Edit, true));
}

void MakeDigitsField(QLineEdit *Edit)
{
    Edit->installEventFilter(new TNumberKeyFilter(Edit, false));
}

QString FloatFieldText(double Value)
{
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l.toString(Value);
}
