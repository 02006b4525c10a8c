#pragma once
// Error classes of the formula library and the message formatter they share.
// Every error carries an English message; callers outside the library replace it.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <exception>

namespace formula {

class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    const QString &Message() const { return fMessage; }
    const char *what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

#define FORMULA_ERROR_CLASS(Name, Base)                                                            \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };

FORMULA_ERROR_CLASS(EConvertError, Exception)
FORMULA_ERROR_CLASS(EDivByZero, Exception)
FORMULA_ERROR_CLASS(EListError, Exception)
FORMULA_ERROR_CLASS(EInvalidArgument, Exception)

// Formats a message pattern with %s, %d, %u, %g, %x and indexed forms (%0:s); %% gives a percent
// sign. Arguments are taken in order unless an index is given.
QString FormatText(const QString &pattern, const QVariantList &args);

} // namespace formula
