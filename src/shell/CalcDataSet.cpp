/*
 * Walks a dataset once, evaluating each record's formula text and posting the result into the
 * output field. A local guard object restores the position on normal return and on an exception
 * alike.
 */
#include "shell/CalcDataSet.h"

#include "formula/Calculator.h"
#include "platform/ClientDataSet.h"

bool CalcDataSet(formula::TCalculator &Calculator, TClientDataSet &DataSet, const QString &FormulaFieldName,
                 const QString &OutputFieldName)
{
    if (!DataSet.Active() || DataSet.IsEmpty() || DataSet.RecNo() < 1 || !Calculator.Thread()->Finished())
        return false;
    TField &formula = DataSet.FieldByName(FormulaFieldName);
    TField &output = DataSet.FieldByName(OutputFieldName);
    // Back to the record it stood on however the loop ends (an edit left open is cancelled).
    struct Bookmark
    {
        TClientDataSet &ds;
        int recNo;
        ~Bookmark()
        {
            // Runs during unwinding too: the unfinished edit is dropped before the record number
            // changes.
            if (ds.State() == TDataSetState::dsEdit)
                ds.Cancel();
            ds.SetRecNo(recNo);
        }
    } bookmark{DataSet, DataSet.RecNo()};
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        // Evaluated before Edit, so a formula that throws leaves this record untouched; records
        // posted earlier keep their new values.
        const QString value = Calculator.AsString(formula.AsString());
        DataSet.Edit();
        output.SetAsString(value);
        DataSet.Post();
    }
    return true;
}
