#pragma once
// Formulas evaluated over the records of a dataset by a calculator.
#include <QString>

class TClientDataSet;

namespace formula {
class TCalculator;
}

// For every record from the first: the output field gets the calculator's text of the formula
// held in the formula field (edited and posted record by record). False without a current record
// of an open dataset, or while the calculator's threads run. The dataset returns to the record it
// stood on, also when a formula fails; the error then passes on, the failing record unchanged.
bool CalcDataSet(formula::TCalculator &Calculator, TClientDataSet &DataSet, const QString &FormulaFieldName,
                 const QString &OutputFieldName);
