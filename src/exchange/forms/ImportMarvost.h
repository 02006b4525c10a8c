#pragma once
// The window "Импорт из Марвост": addresses, layers, background lines and texts of the other
// drawing program's databases carried into the active object through the server (ImpMarvost).
// Lines and texts are made here, stored one by one and not added to the loaded schematic.
#include "geo/VLGeometry.h"
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QToolButton;
class TClientDataSet;

// The five database names of a request.
struct TMarvostBases
{
    QString db_base, db_cn, db_cntwn, db_twn, db_sup;
};

// The request text: the five names, and "layer_delta" when WithDelta.
QString MarvostRequest(const TMarvostBases &Bases, bool WithDelta, int LayerDelta);

// A background entry as read (schematic coordinates: X = x / 1000, Y = -y / 1000).
struct TMarvostLine
{
    int Num = 0;
    int Layer = 0;          // source layer + increment
    bool Close = false;     // CLOSE was 1
    int Color = 0;
    int ColorBorder = 0;
    double Width = 0;
    int UseOrder = 0;
    TRealPointsArr Vertices;
};
// Closed when CLOSE was 1 and the ends meet within 1e-5; false when the entry is skipped (an open
// one needs more than 1 vertex, a closed one more than 3).
bool MarvostLineKept(const TMarvostLine &Line, bool &Closed);

struct TMarvostText
{
    int Num = 0;
    QString Text;
    TRealPoint Position;    // XCENTER, -YCENTER
    int Layer = 0;
    int Color = 0;
    TRealPoint From, To;    // the base line in schematic coordinates
};
// The angle in degrees of a text over its base line (schematic coordinates).
double MarvostTextAngle(const TRealPoint &From, const TRealPoint &To);

// The vertices of an XYB blob (pairs of little-endian 32-bit thousandths, Y negated); false for a
// blob that is not a whole number of pairs.
bool MarvostVertices(const QByteArray &Xyb, TRealPointsArr &Points);

// The rows of an open dataset (background or texts) read to the end; entries whose XYB is
// damaged are skipped with a message-panel line.
std::vector<TMarvostLine> ReadMarvostLines(TClientDataSet &Rows, int Increment);
std::vector<TMarvostText> ReadMarvostTexts(TClientDataSet &Rows, int Increment);

class TImportMarvostForm : public QDialog
{
    Q_OBJECT
public:
    explicit TImportMarvostForm(QWidget *parent = nullptr);

    QLineEdit *BaseEdit;
    QLineEdit *CnEdit;
    QLineEdit *CntwnEdit;
    QLineEdit *TwnEdit;
    QLineEdit *SupEdit;
    QLineEdit *IncEdit;
    QToolButton *AddrBtn;
    QToolButton *LayersBtn;
    QToolButton *PodlBtn;
    QToolButton *TextsBtn;

    void AddrBtnClick();
    void LayersBtnClick();
    void PodlBtnClick();
    void TextsBtnClick();

    TMarvostBases Bases() const;

private:
    // The increment of the layer numbers; false (with the message) when it is not a whole number.
    bool Increment(int &Value) const;
    // ImpMarvost in mode 2 or 3 with cdsLoadSchem opened on its rows; Read reads them.
    void ReadRows(int Mode, const std::function<void(TClientDataSet &Rows)> &Read);
};
