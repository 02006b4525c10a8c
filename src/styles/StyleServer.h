#pragma once
// Small scoped helpers of the style libraries' server work.
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include <QString>
#include <functional>

// Runs a step; the text of its failure (server, connection, file), empty when it worked.
QString StyleTry(const std::function<void()> &f);
// Runs a window's step; a failure closes the wait window and shows its text. False when it
// failed.
bool StyleGuarded(const std::function<void()> &f);

// Closes DS, positions its provider with Method(Arg by reference, "", Mode) and opens it; DS is
// the caller's to close.
TClientDataSet &OpenStyleRows(TClientDataSet &DS, const QString &Method, int Arg, int Mode);

// Stores one row of a symbol or style through its server method (Method(arg, "", mode) positions
// the provider of DS): the existing row when Id > 0 (OneMode), otherwise a new one (NewArg,
// NewMode); Id takes the row's "Id". Write fills the fields; the row is posted and applied, and a
// refusal shows "Ошибка сохранения!" once and gives false. DS is closed afterwards in every case;
// server errors propagate.
bool SaveStyleRow(TClientDataSet &DS, const QString &Method, int &Id, int NewArg, int NewMode, int OneMode,
                  const std::function<void(TClientDataSet &)> &Write);
