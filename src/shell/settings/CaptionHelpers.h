#pragma once
// Captions of consumers, nodes and pipe sections composed from address parts.
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// Separators placed before the house, block, structure and entry number.
struct TCaptionDeviders
{
    QString House, Block, Structure, Vvod;
};

// Marks of the inlet and outlet node numbers.
struct TUsel_VhodVihod_Names
{
    QString Vhod = QStringLiteral("[вх]");
    QString Vihod = QStringLiteral("[вых]");
};

// The user settings the captions depend on.
struct TCaptionParams
{
    int PotrNameType = 0; // 1: the full street caption, otherwise the short one
    TCaptionDeviders CaptionDeviders;
    TUsel_VhodVihod_Names Usel_VhodVihod_Names;
    int PotrTip = 1; // server type code of consumers
};

// One row of a dataset: the value of a field by name; std::nullopt when the row has no
// such field, a null QVariant for a null value.
using TFieldGetter = std::function<std::optional<QVariant>(const QString &FieldName)>;

// Row getter over a map of field name -> value (the map must outlive the getter).
TFieldGetter FieldGetterOf(const QVariantMap &Row);

// Address caption: the street (full or short) followed by the house, block, structure
// and entry parts with their separators; Default when nothing remains.
QString MakeAddressCaption(const QString &StreetCap, const QString &ShortCap, const QString &House,
                           const QString &Block, const QString &Structure, const QString &Vvod,
                           const QString &Default, const TCaptionParams &Params);

// Captions of the start node, the end node and the whole pipe section of a row of a
// pipe-section dataset (fields SchemID_NU, Nusel, Tip_NU, ShortCap_NU, Number_NU,
// Block_NU, Structure_NU, Cod_NU, AbonNumber_NU and their _KU / Kusel twins).
// A missing field or a value of the wrong kind gives an empty caption.
void GetNuselCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params);
void GetKuselCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params);
void GetUchCaption(const TFieldGetter &Row, QString &Caption, const TCaptionParams &Params);
