#pragma once
// The print template: one page with margins, a grid and an ordered list of blocks that it owns,
// the active block or the selection group, and the designer window that owns the document.
// Every call to the designer is skipped without one.
#include "geo/VLGeometry.h"
#include "print/StructElem.h"
#include "print/VLBlockFrame.h"
#include "print/template/VLPrintTemplateBlock.h"
#include <memory>

class TPrintDesigner;
class TPrintGroup;
class TPrintGroupBlock;

class TPrintShablon
{
public:
    // An A4 portrait sheet, 5 mm margins and grid step.
    explicit TPrintShablon(TPrintDesigner *_Owner = nullptr);
    ~TPrintShablon();
    TPrintShablon(const TPrintShablon &) = delete;
    TPrintShablon &operator=(const TPrintShablon &) = delete;

    TPrintDesigner *Designer() const { return owner; }
    // Asks the designer to draw again.
    void Repaint();
    // Refills the structure tree with a node per block.
    void UpdateStruct();
    TStructElems StructureElems() const;
    // The tree selects the active block's node, or the nodes of the group's blocks.
    void SelectNodeInStructure();
    void SelectNodesInStructure();

    // --- Page ---------------------------------------------------------------------------------
    double SizeFieldX() const { return fsizeFieldX; }
    double SizeFieldY() const { return fsizeFieldY; }
    void SetSizeFieldX(double Value) { fsizeFieldX = Value; }
    void SetSizeFieldY(double Value) { fsizeFieldY = Value; }
    double LeftMargin() const { return fleftMargin; }
    double TopMargin() const { return ftopMargin; }
    double RightMargin() const { return frightMargin; }
    double BottomMargin() const { return fbottomMargin; }
    void SetLeftMargin(double Value);
    void SetTopMargin(double Value);
    void SetRightMargin(double Value);
    void SetBottomMargin(double Value);
    double GridStep() const { return fGridStep; }
    void SetGridStep(double Value);

    // --- Blocks -------------------------------------------------------------------------------
    int count() const { return int(blocks.size()); }
    TPrintBlock *GetBlock(int Index) const;
    int IndexOf(const TPrintBlock *Block) const;
    TPrintArrayBlock Blocks() const;
    // Appends a block (on top); the document owns it from then on.
    TPrintBlock *AddBlock(std::unique_ptr<TPrintBlock> Block);
    // The kind of a stored kind name; tpNone for any other text.
    static TTypeBlock GetTypeCap(const QString &_Str) { return TypeByName(_Str); }
    static QString TypeToCaption(TTypeBlock Type) { return TypeBlockCaption(Type); }
    static int TypeToInt(TTypeBlock Type) { return int(Type); }
    // A new block of the kind with corners _point1, _point2, on top, active. A group block
    // takes over the selection group's blocks. None for a kind without a constructor.
    TPrintBlock *createBlock(TTypeBlock _typeBlock, const TRealPoint &_point1, const TRealPoint &_point2, bool IsLoaded);
    // Frees a block and takes it from the list.
    void deleteBlock(TPrintBlock *Block);
    // Takes a block from the list without freeing it and hands it over; none when not listed.
    std::unique_ptr<TPrintBlock> deleteElem(TPrintBlock *Block);
    // Takes the group's blocks from the list (handed over before) and frees the group.
    bool delBlocks();
    // The topmost block whose HitTest holds; none sets the designer's mode to psmNil.
    TPrintBlock *getHitObject(int _X, int _Y);
    // Appends the blocks and makes them the new selection group.
    void LoadMass(TPrintOwnedBlocks mas);
    // The selection group's blocks to a group block.
    void SendMass(TPrintGroupBlock *block);
    // Turns the selection group into a group block; ungroups the active group block.
    void PutInGroup();
    void ExtractInGroup();

    // --- Selection ----------------------------------------------------------------------------
    TPrintBlock *activeBlock() const { return fActiveBlock; }
    void SetactiveBlock(TPrintBlock *Value);
    TPrintGroup *Group() const { return fGroup.get(); }
    // A new selection group (taken over), or none; the former one is freed.
    void SetGroup(std::unique_ptr<TPrintGroup> Value);

    int ID = 0;
    bool Grid = true;
    bool CrossBorder = false;
    bool AlignGrid = false;
    TBlockFrame fFrame;
    int color = 0xFFFFFF;

private:
    TPrintDesigner *owner;
    TPrintBlock *fActiveBlock = nullptr;
    TPrintOwnedBlocks blocks;
    std::unique_ptr<TPrintGroup> fGroup;
    QString fCaption;
    double fsizeFieldX = 0;
    double fsizeFieldY = 0;
    double fGridStep = 0;
    double fleftMargin = 0;
    double frightMargin = 0;
    double ftopMargin = 0;
    double fbottomMargin = 0;
};
