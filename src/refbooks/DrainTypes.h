#pragma once
// The drainage (sewage) types of the drainage network: ids 1…7 with their captions, shared by
// the drainage books, the drainage cards and the input-data tables.
#include <QString>

constexpr int DrainTypeCount = 7;
// The caption of a type; "Не известный тип" outside 1…7.
QString DrainTypeCaption(int Id);
