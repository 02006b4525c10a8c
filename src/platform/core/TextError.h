#pragma once
// Base of the program's exceptions: carries a user-readable (Russian) text.
#include <QString>
#include <stdexcept>

class ETextError : public std::runtime_error
{
public:
    explicit ETextError(const QString &text) : std::runtime_error(text.toStdString()), fText(text) {}
    QString Text() const { return fText; }

private:
    QString fText;
};

// A cancelled operation. With an empty text it is silent; with a text the catcher shows it.
class EAbort : public ETextError
{
public:
    explicit EAbort(const QString &text = QString()) : ETextError(text) {}
};
