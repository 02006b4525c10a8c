#pragma once
// The rows of an element query the server runs (Labels mode 6): cdsLoadSchem opened with packets
// of 2000 fetched as the reader moves on, then closed and its packet settings put back.
#include <QString>
#include <QVector>
#include <functional>

class TClientDataSet;
class TServerArg;

// Sends the request (JSON text of Query, Network and Ids or Istok) and hands the open rows to Read.
void ReadElementQuery(const QString &Request, const std::function<void(TClientDataSet &Rows)> &Read);

// The same for any method that positions cdsLoadSchem: the call, then the open rows to Read.
void ReadLoadSchemRows(const QString &Method, const QVector<TServerArg> &Args, const std::function<void(TClientDataSet &Rows)> &Read);
