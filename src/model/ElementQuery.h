#pragma once
// The rows of an element query the server runs (Labels mode 6): cdsLoadSchem opened with packets
// of 2000 fetched as the reader moves on, then closed and its packet settings put back.
#include <QString>
#include <functional>

class TClientDataSet;

// Sends the request (JSON text of Query, Network and Ids or Istok) and hands the open rows to Read.
void ReadElementQuery(const QString &Request, const std::function<void(TClientDataSet &Rows)> &Read);
