#pragma once
// The rows of the damage summaries: one record per source row and damage row, the cell texts
// of the heating (24 columns) and cold-water (21) grids, the drained volume and the comparison.
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TSvDamRow
{
    int Id = 0;       // damage id; a source row: the source id
    int IdUch = -1;   // damaged pipe; -1 on a source row
    int IdKontur = 0;
    bool isKont = false;  // a source row
    QString CapN, CapK;   // node captions; a source row: CapN the source caption
    QDateTime DateB, DateE;
    int God = 0;
    double RHours = 0, PoteriR = 0, PoteriT = 0, Temp = 0, Sliv = 0, Dlina = 0;
    int Prokladka = 0, Harakter = -1, Vid = -1, Sposob = -1;
    int Potr1 = 0, Potr2 = 0, Potr3 = 0, People = 0;
    QString Adres, Opisanie, Prichina, Diam, Prim;
    bool FromPassport = false;
    int CallStatus = 0;
    bool IsClosed = true;
};

// The heating grid's column that a column of the water grid shows (water 7 is heating 8, ...,
// water 20 the drained volume 22); the column itself for heating.
int SvDamHeatColumn(int Column, bool Water);
// Column captions; Unit (e.g. "ГКал/ч") ends the two heating estimate captions.
QStringList SvDamColumnCaptions(bool Water, const QString &Unit);
// The name of a code in its table; empty outside it. Table: 0 Harakter, 1 Vid, 2 Sposob,
// 3 CallStatus, 4 Prokladka (1 to 5).
QString SvDamCodeName(int Table, int Code);
// A cell's text: a source row shows only column 0; Decimals for the loss estimates.
QString SvDamCellText(const TSvDamRow &R, int Column, bool Water, int Decimals);
// The drained volume by the damaged line: 0 supply, 1 return, 2 both, else 0.
double SvDamSliv(int PipeType, double SlivP, double SlivO);
// Compares by a column: texts ordinally, codes and counts as integers, dates and numbers with
// the two rows swapped (an ascending sort puts the later date or larger number first).
int SvDamCompare(const TSvDamRow &A, const TSvDamRow &B, int Column, bool Water);
