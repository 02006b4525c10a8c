/*
 * Shared helpers that run a form's server work under one error handler and convert numbers between
 * fields and double in the locale's notation.
 */
#include "geo/forms/SysCoordBaseForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/SocketConnection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

bool SCGuarded(const std::function<void()> &f)
{
    QString text;
    try {
        f();
        return true;
    } catch (const ESCConvertError &e) {
        // ESCConvertError does not derive from std::exception, so it needs its own handler.
        // Exceptions of other types pass through to the caller.
        text = e.Text();
    } catch (const std::exception &e) {
        text = ErrorTextOf(e);
    }
    CloseWait();
    ShowMessage(text);
    return false;
}

void SCMakeNumberField(QLineEdit *edit)
{
    MakeFloatField(edit);
}

double SCFieldNumber(const QLineEdit *edit)
{
    bool ok = false;
    const QString t = edit->text().trimmed();
    const double v = QLocale().toDouble(t, &ok);
    // Empty text fails the conversion too, so a blank field raises and is not read as 0.
    if (!ok || !std::isfinite(v))
        throw ESCConvertError(QStringLiteral("\"%1\" не является допустимым числом").arg(edit->text()));
    return v;
}

QString SCFloatToStr(double Value)
{
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    const double a = std::fabs(Value);
    const int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
    // Aims at 15 significant digits: 1234.5 has 4 integer digits and gets 11 decimals, 0.00123 has
    // 2 leading zeros and gets 17.
    const int decimals = std::max(0, 15 - intDigits + (a > 0 && a < 1 ? -int(std::floor(std::log10(a))) - 1 : 0));
    QString s = QLocale().toString(Value, 'f', std::min(decimals, 30));
    const QChar dp = QLocale().decimalPoint().at(0);
    // Zeros are cut only after a decimal separator; 1e15 is printed without decimals and must keep
    // its zeros.
    if (s.contains(dp)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(dp))
            s.chop(1);
    }
    s.remove(QLocale().groupSeparator());
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}


QToolButton *SCToolButton(QWidget *owner, const char *hint, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(owner);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(owner->style()->standardIcon(icon));
    return b;
}
