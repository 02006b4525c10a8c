#pragma once
// The consumer: a filled polygon bound to an address of the address register, from which its
// caption is built; linked to another element with a dotted line; its data card and result
// window by the active network kind; cut in two along a drawn line.
#include "model/FixedObject.h"
#include "model/PolyPixObject.h"
#include "model/elements/ElemsLinker.h"
#include <functional>
#include <memory>

// The parts of an address the caption is built from.
struct TAddressParts
{
    QString StreetCap, ShortCap, Number, Block, Structure;
};

// What the consumer asks of the address register and the buildings; unset entries do nothing.
struct TPotrebLinks
{
    // The parts of an address (the server's address register, mode 6); none for an unknown id.
    std::function<TAddressParts(int IdAddr)> ReadAddress;
    // Every building with that address reloads its network list.
    std::function<void(int IdAddr)> LoadBuildingNetworks;
};
extern TPotrebLinks PotrebLinks;

class TPotreb : public TPolyPixObject
{
public:
    explicit TPotreb(TSchemObjectsArr *Owner);
    ~TPotreb() override;

    // In edit mode with an element edited: the cut along the drawn line in the cut mode, else
    // the polygon's release.
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    // "IdAddr", the caption from the address parts, the link from "Vid" and "LTip" (none for a
    // "Vid" of 0).
    void LoadParamsFromBase(TClientDataSet &cdsGraph) override;
    TLinkObject *GetLink() const override { return fLink.get(); }
    // Takes the link over.
    void SetLink(TLinkObject *Value) override;
    // The data card of the active network's kind.
    void GetInfo() override;
    // The result window of heating, water and drainage networks.
    void GetResult() override;
    bool SaveToBase(bool DoVertex) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    void ResetView() override;
    // The deletion; the buildings of the address reload their networks.
    bool DeleteObj(bool NeedConfirm) override;

    // The caption by the user's naming rule (PotrNameType) and the separators of the settings.
    static QString ConstructCaption(const QString &StreetCap, const QString &ShortCap, const QString &Number, const QString &Block,
                                    const QString &Structure, const QString &AbonNumber, const QString &Cod);
    // A new address: the caption rebuilt, the buildings of the old and the new address reload.
    void UpdateAddress(int _NewAddr, const QString &_AbonNumber, const QString &_Cod);
    // Cuts along the segment P1-P2 (world points, exact).
    void Devide(const TRealPoint &P1, const TRealPoint &P2);
    int IdAddr() const { return fIdAddr; }
    // The card kind and the result window of a network kind.
    static QString CardForm(int Base);
    static QString ResultForm(int Base);
    // The pen and brush by state (Border, Fill).
    TColorPair StateColors(TObjPaintMode PaintMode) const;

private:
    int fIdAddr = 0;
    std::unique_ptr<TLinkObject> fLink;
};

// Cuts a ring (the figure's vertices, closed by the first again) by the segment A-B: piece A
// keeps the vertices outside the first and the last crossing, piece B the ones between; false
// with fewer than two crossings.
bool CutRing(const TRealPointsArr &Figure, const TRealPoint &A, const TRealPoint &B, TRealPointsArr &PieceA, TRealPointsArr &PieceB);

void InstallPotrebClass();
