/*
 * Adds an inspector entry whose getter returns its own copy of Value.
 */
#include "print/PrintProperties.h"

void AddReadOnlyText(TElemProperties &Props, const QString &Name, const QString &Value)
{
    auto e = std::make_unique<TStringProperty>(Name, false);
    e->UpdateValue = [Value] { return Value; };
    Props.push_back(std::move(e));
}
