#pragma once
// An element's row on the server: the columns element rows share, looked up once per opened
// dataset; the element operations of the server method DoQuery; the rectangle columns.
#include "model/SchemObjects.h"
#include <QDateTime>

class TClientDataSet;
class TField;

// The columns of element rows in one opened dataset (the element row behind cdsSchema, the
// packets of cdsLoadSchem, synchronised and geometry rows); none for a column it lacks.
struct TElemFields
{
    TField *Id = nullptr, *Tip = nullptr, *zBuf = nullptr, *IdKontur = nullptr, *IdLayer = nullptr, *IdNetwork = nullptr;
    TField *DateB = nullptr, *DateE = nullptr, *Cod = nullptr, *Shape = nullptr;
    TField *XMin = nullptr, *XMax = nullptr, *YMin = nullptr, *YMax = nullptr;
    TField *WhenUpdated = nullptr, *WhoUpdated = nullptr;
    TField *Vid = nullptr, *Angle = nullptr, *Symbol = nullptr;
    TField *Xcap = nullptr, *Ycap = nullptr, *CapAng = nullptr, *IsCapVisible = nullptr, *Style = nullptr;

    // The fields of the dataset as it is open now; looked up again only after it was reopened,
    // so that loops over many rows read their columns without a name lookup.
    static const TElemFields &Of(TClientDataSet &DS);
};

// Reads of a column that may be missing: 0 (or empty) for none and for a null.
int FieldInt(const TField *f);
double FieldFloat(const TField *f);
QString FieldText(const TField *f);
// A date-time column as a day serial.
TDate FieldDate(const TField *f);
// A day serial as the date-time a dataset stores.
QDateTime DateToDateTime(TDate D);

// Modes of the server method DoQuery.
enum TDoQueryMode : int {
    dqRow = 1,            // the element's row behind cdsSchema (reload, partial saves)
    dqSave = 4,           // the row for a full save; a new element gets its id
    dqCaption = 5,        // the caption's placement behind cdsDop
    dqDelete = 10,        // deletes the element
    dqOtherNetPipes = 11  // cdsDop: the number of pipes of other networks at a node
};
// DoQuery(Id, the open object, IdNetwork, IdKontur, TypeInd, Mode); in mode 4 a new element's Id
// (-1) receives the id the server gives it. Raises what the call raises.
void DoQuery(int &Id, int IdNetwork, int IdKontur, int TypeInd, int Mode);
