#pragma once
// The one copy of the rows elements have in the tables of element rows that the schema declares
// (ElemTables): the variant of an object and the copy of an element (CopyElement) both go
// through CopyElementRows.
#include <QString>
#include <QStringList>

class SqlDb;

// The elements copied: the temporary table vl_copy_elems (Id, NewId), made and emptied here;
// NewId null keeps the element's id.
void ClearCopyElems(SqlDb &db);

// What a copy takes.
struct ElemRowsCopy
{
    int from = 0;         // the source object
    qint64 to = 0;        // the object the rows go to
    // Every row of the source object (a whole variant: vl_copy_elems is not read), else the rows
    // of the elements in vl_copy_elems.
    bool all = false;
    // The elements take their NewId and every copied row a key of its own that is new in the
    // target object (numbered on from the largest there), children following their parent's
    // new key; without it ids and keys stay (a copy into a new object).
    bool newIds = false;
    // The kinds of ElemTables copied ('' the element's own data, 'systems', 'result', ...);
    // empty: every kind.
    QStringList kinds;
};

// Copies, inside the caller's transaction, the rows of every table ElemTables declares with a
// kind in c.kinds: every column as it is, the object the target, the element's column mapped
// (with newIds), a table's own integer key new. Raises on a database error or a table whose
// parent is not declared.
void CopyElementRows(SqlDb &db, const ElemRowsCopy &c);
