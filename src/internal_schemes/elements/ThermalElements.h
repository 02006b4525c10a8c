#pragma once
// The heat equipment of source and chamber schemes: the pipe line (colour by direction and role,
// the valves and orifices it carries), the elements whose state shows through symbol layer
// codes (valves, air vents, entry/exit points, regulators) and the class registration of every
// heat row of the catalogue.
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "platform/ClientDataSet.h"
#include <functional>

// The pipe of a chamber or source scheme.
class TIstok_Line : public TGostSchemeLine
{
public:
    explicit TIstok_Line(TGostSchemeHost *_Parent);
    bool IsPod() const { return fIsPod; }
    void SetIsPod(bool Value) { fIsPod = Value; }
    // 0 main, 1 jumper, 2 bypass, 3 drain.
    int Tip() const { return fTip; }
    void SetTip(int Value) { fTip = Value; }
    // Black for a jumper or drain, else red for supply and blue for return.
    int GetColor() const override;
    // The valves on the pipe, then the orifices.
    std::vector<TGostOnLineElement *> Childs() const;

    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;
    // The line's own save, then (also after a failed one) every child's.
    void SaveToBase() override;
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void OffsetVertex(int &_Ind, double _X, double _Y) override;
    void Reload() override;
    void DeleteChilds() override;
    // "Результат расчета": the pipe's result card (TTKS_PipeResForm).
    void GetHintInfo() override;

private:
    void UpdateChilds() const;
    bool fIsPod = true;
    int fTip = 0;
};

// The symbol code of an open fraction: "o" fully open, "c" closed, "m" between.
QString StepCod(double Step);

// What the valve card sets on a valve or air vent: its open fraction (0 to 1).
class TGostStepHolder
{
public:
    virtual ~TGostStepHolder() = default;
    virtual double Step() const = 0;
    // A new fraction: the symbol codes become the one code of StepCod.
    virtual void SetStep(double Value) = 0;
};

// Valves and air vents: the open fraction from "Step".
template <class Base>
class TGostStepElement : public Base, public TGostStepHolder
{
public:
    TGostStepElement(TGostSchemeHost *_Parent, TGostObjType _Row, int _LoadMod) : Base(_Parent, _Row)
    {
        this->fLoadMod = _LoadMod;
        this->AddSymbolCod(QStringLiteral("o"));
    }
    double Step() const override { return fStep; }
    void SetStep(double Value) override
    {
        if (Value == fStep)
            return;
        fStep = Value;
        this->ClearSymbolCods();
        this->AddSymbolCod(StepCod(fStep));
    }
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override
    {
        Base::LoadPersonalInfo(cdsGraph, cdsDop);
        if (TField *f = cdsDop.FindField(u"Step"))
            fStep = f->IsNull() ? 1.0 : f->AsFloat();
        this->AddSymbolCod(StepCod(fStep));
    }

private:
    double fStep = 1.0;
};

// Opens a valve card by ids without a scheme window (filled by the cards).
extern std::function<void(int Id, int IdObject, int IdNetwork, int IdSchem, int IdTK, int TypeInd)> GostOpenValveCard;

// The valve card of element _Id inside the scheme of chamber _IdTK, for a valve row.
void OpenValvePassport(int _Id, int _IdTK, int _IdObject, int _IdNetwork, int _TypeInd);

class TIstok_ZadObj : public TGostStepElement<TGostOnLineElement>
{
public:
    explicit TIstok_ZadObj(TGostSchemeHost *_Parent) : TGostStepElement(_Parent, kobZad, 52) {}
    static void GetPassport(int _Id, int _IdTK, int _IdObject, int _IdNetwork) { OpenValvePassport(_Id, _IdTK, _IdObject, _IdNetwork, 503); }
};

class TIstok_DevZadObj : public TGostStepElement<TGostElement>
{
public:
    explicit TIstok_DevZadObj(TGostSchemeHost *_Parent) : TGostStepElement(_Parent, kobDevZad, 53) {}
    static void GetPassport(int _Id, int _IdTK, int _IdObject, int _IdNetwork) { OpenValvePassport(_Id, _IdTK, _IdObject, _IdNetwork, 508); }
};

class TIstok_VozduhObj : public TGostStepElement<TGostElement>
{
public:
    explicit TIstok_VozduhObj(TGostSchemeHost *_Parent) : TGostStepElement(_Parent, kobVozduh, 54) {}
    static void GetPassport(int _Id, int _IdTK, int _IdObject, int _IdNetwork) { OpenValvePassport(_Id, _IdTK, _IdObject, _IdNetwork, 501); }
};

class TIstok_ShaibaObj : public TGostOnLineElement
{
public:
    explicit TIstok_ShaibaObj(TGostSchemeHost *_Parent) : TGostOnLineElement(_Parent, kobShaiba) { fLoadMod = 55; }
};

// Entry/exit point: supply ("p") or return ("o").
class TIstok_PointObj : public TGostElement
{
public:
    explicit TIstok_PointObj(TGostSchemeHost *_Parent);
    bool IsPod() const { return fIsPod; }
    // Supply or return, with its one symbol code.
    void SetIsPod(bool Value);
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;

private:
    bool fIsPod = true;
};

// Pressure regulator: after itself ("a") or before itself ("b").
class TIstok_RegulObj : public TGostElement
{
public:
    explicit TIstok_RegulObj(TGostSchemeHost *_Parent);
    bool IsBefore() const { return fIsBefore; }
    // Before or after itself, with its one symbol code.
    void SetIsBefore(bool Value);
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;

private:
    bool fIsBefore = false;
};

// Differential pressure regulator: the element it is linked to and that pivot's code.
class TIstok_RegulDHObj : public TGostElement
{
public:
    explicit TIstok_RegulDHObj(TGostSchemeHost *_Parent);
    int LinkId() const { return fLinkId; }
    QString LinkCod() const { return fLinkCod; }
    // Links the regulator and saves it at once.
    void SetLink(TGostSchemeObject *_Obj, const QString &_Cod) override;
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;
    void SavePersonalInfo(TClientDataSet &cdsGraph) override;

private:
    int fLinkId = 0;
    QString fLinkCod;
};

// Registers the heat classes into the catalogue's class registry.
void RegisterThermalElements();
