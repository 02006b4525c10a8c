#pragma once
// The floor of the loading benchmarks: a statement's rows kept in plain column vectors
// (integers, reals, texts and blobs as bytes; a null as integer 0).
#include <QtGlobal>
#include <sqlite3.h>
#include <string>
#include <vector>

struct TSQLiteColumns
{
    struct TColumn
    {
        std::vector<qint64> Ints;
        std::vector<double> Reals;
        std::vector<std::string> Bytes;
    };
    explicit TSQLiteColumns(sqlite3_stmt *St) : Columns(size_t(sqlite3_column_count(St))) {}
    // The statement's current row.
    void Add(sqlite3_stmt *St)
    {
        for (int c = 0; c < int(Columns.size()); ++c) {
            TColumn &col = Columns[size_t(c)];
            switch (sqlite3_column_type(St, c)) {
            case SQLITE_INTEGER:
                col.Ints.push_back(sqlite3_column_int64(St, c));
                break;
            case SQLITE_FLOAT:
                col.Reals.push_back(sqlite3_column_double(St, c));
                break;
            case SQLITE_NULL:
                col.Ints.push_back(0);
                break;
            default:
                col.Bytes.emplace_back(static_cast<const char *>(sqlite3_column_blob(St, c)), size_t(sqlite3_column_bytes(St, c)));
            }
        }
    }
    std::vector<TColumn> Columns;
};
