#pragma once
// Databases of the other drawing program as the stand-in server reads them ([Import] MarvostDir):
// SQLite files <name>.sqlite with the tables STREETS, HOUSES (base), LAYERS (cn), GRAPH and TEXTS
// (twn). Coordinates are given in source units; the blobs hold thousandths.
#include <QByteArray>
#include <QString>
#include <vector>

struct TMvStreet
{
    int Id;
    QString Name, Socr;
};
struct TMvHouse
{
    int Id, Street;
    QString Num, Korp;
};
struct TMvLayer
{
    int Num;
    QString Name;
};
struct TMvGraph
{
    int Num, Level, Close, Colour, ColBorder;
    double Width;
    int UseOrder;
    QByteArray Xyb;
};
struct TMvText
{
    int Num;
    QString Name;
    double X, Y;
    int Level, Colour;
    QByteArray Xyb;
};

// The XYB blob of source points (x, y pairs) in thousandths, little-endian 32-bit.
QByteArray MvXyb(const std::vector<double> &Values);

struct TMarvostFixture
{
    std::vector<TMvStreet> Streets;
    std::vector<TMvHouse> Houses;
    std::vector<TMvLayer> Layers;
    std::vector<TMvGraph> Graph;
    std::vector<TMvText> Texts;
    // Writes the three databases of the default names (MV_NEW_base, MV_NEW_cn, MV_NEW_Twn) into Dir.
    void Write(const QString &Dir) const;
    // A small sample: two streets with three houses, three layers, lines and texts of every rule.
    static TMarvostFixture Sample();
};
