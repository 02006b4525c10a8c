#pragma once
// A block that owns other blocks: a permanent group, moved, resized and aligned as one and stored
// as one record with its members' records nested. Its members keep their page coordinates; its
// rectangle is their bounding box.
#include "print/template/VLPrintTemplateBlock.h"

class TPrintGroupBlock : public TPrintBlock
{
public:
    explicit TPrintGroupBlock(TPrintShablon *_owner);
    ~TPrintGroupBlock() override;

    // Appends the blocks in order; owned from then on.
    void LoadMass(TPrintOwnedBlocks mas);
    // Hands every member back to the template, which selects them together.
    void SendMass() override;
    // Frees the members, last first.
    void Clear() override;
    int IsEmpty() const { return int(blocks.size()); }
    TPrintArrayBlock GetBlocks() const override;
    // Shifts one member within the printable area.
    void MoveBlock(const TPoint &lP, const TPoint &oldP, TPrintBlock *block);
    // The members' bounding box.
    TRealPoint GroupTopLeftPoint() const;
    TRealPoint GroupBottomRightPoint() const;
    // The rectangle brought up to date from the members.
    void UpdateBox();

    void SetWidthMM(int Value) override;
    void SetHeightMM(int Value) override;
    void AlignOnGrid(const TPoint &P, int dX, int dY) override;
    void Draw(const TSchemViewParams &_ViewParams) override;
    void EventsHandler(TMessage &_Message) override;
    QJsonObject AsJSON() const override;
    void FromJSON(const QJsonObject &JSONObject) override;
    void Align(TVLAlignPosition Pos) override;
    void Move(const TPoint &lP, const TPoint &oldP) override;
    void Scale(double X, double Y, double CX, double CY, double kX, double kY, const TPoint &oldP) override;
    void Scale(const TPoint &lP, const TPoint &oldP) override;
    void Zero() override;
    void ShiftBy(double dX, double dY) override;

private:
    TPrintOwnedBlocks blocks;
};
