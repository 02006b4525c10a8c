#pragma once
// The objects managers per scheme kind: each reads its scheme from the server in the kind's
// packets (counts first, the arrays sized from them), rows turned into objects of their
// catalogue class, bad rows reported on the message panel, the loading window showing the
// packet and the percentage. The electric kinds also select the zone cut off from supply.
#include "internal_schemes/model/GostObjectsManadger.h"
#include <QVector>

class TGostSchemLoader : public TGostObjectsManadger
{
public:
    using TGostObjectsManadger::TGostObjectsManadger;
    void LoadSchem() override;

    // The kind's reading method and its packet codes in request order.
    virtual QString ReadingMethod() const = 0;
    virtual QVector<int> PacketCodes() const = 0;
    // Rows and bad rows of the last load.
    int RowsLoaded() const { return fRowsLoaded; }
    int BadRows() const { return fBadRows; }

protected:
    // Positions cdsLoadSchem on the packet's rows and opens it (one round trip).
    virtual void OpenPacket(int Code);
    // The chamber's loader stops at a failing packet and keeps what it read; the others raise.
    virtual bool StopOnFailedPacket() const { return false; }
    virtual QString BadRowText() const { return QStringLiteral("Не корректный элемент на загрузке: "); }

private:
    void ReadCounts(double &Step);
    void LoadRow(TClientDataSet &ds);
    int fRowsLoaded = 0;
    int fBadRows = 0;
};

class TThermalObjectsManadger : public TGostSchemLoader
{
public:
    TThermalObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent)
        : TGostSchemLoader(_Id, _IdObject, _IdNetwork, _Schem, _IdParent, stIstok)
    {
    }
    QString ReadingMethod() const override { return QStringLiteral("IstokSchem"); }
    QVector<int> PacketCodes() const override { return {58, 51, 52, 53, 54, 55, 56, 57, 59, 60}; }
};

class TTKObjectsManadger : public TGostSchemLoader
{
public:
    TTKObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent)
        : TGostSchemLoader(_Id, _IdObject, _IdNetwork, _Schem, _IdParent, stKamera)
    {
    }
    QString ReadingMethod() const override { return QStringLiteral("KameraSchem"); }
    QVector<int> PacketCodes() const override { return {58, 51, 52, 53, 54, 55, 56, 57, 59, 60}; }
    void LoadSchem() override;

protected:
    bool StopOnFailedPacket() const override { return true; }
    QString BadRowText() const override { return QStringLiteral("Некорректный элемент на загрузке: "); }
};

class TElectroObjectsManadger : public TGostSchemLoader
{
public:
    TElectroObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent)
        : TGostSchemLoader(_Id, _IdObject, _IdNetwork, _Schem, _IdParent, stElectric)
    {
    }
    QString ReadingMethod() const override { return QStringLiteral("ElectricSchem"); }
    QVector<int> PacketCodes() const override { return {51, 52, 53, 54, 60}; }
    void ShowSwitchAreas() override;
    bool HasSwitchAreas() const override { return true; }
};

class TElectroOneLineObjectsManadger : public TGostSchemLoader
{
public:
    TElectroOneLineObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent)
        : TGostSchemLoader(_Id, _IdObject, _IdNetwork, _Schem, _IdParent, stElectricOneLine)
    {
    }
    QString ReadingMethod() const override { return QStringLiteral("ElectricOneLineSchem"); }
    QVector<int> PacketCodes() const override { return {51, 52, 53, 54, 60, 80}; }
    void ShowSwitchAreas() override;
    bool HasSwitchAreas() const override { return true; }

protected:
    void OpenPacket(int Code) override;
};

// The manager of a kind, made and not yet loaded (Open loads it).
std::unique_ptr<TGostObjectsManadger> NewGostObjectsManadger(TSchemTypes Kind, int Id, int IdObject, int IdNetwork,
                                                             TGostSchemeWindow *Schem, int IdParent);
