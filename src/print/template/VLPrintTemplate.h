#pragma once
// The print template: one page with margins, a grid and an ordered list of blocks that it owns,
// the active block or the selection group, and the designer window that owns the document.
// Every call to the designer is skipped without one.
#include "geo/VLGeometry.h"
#include "print/StructElem.h"
#include "print/VLBlockFrame.h"
#include "print/template/VLPrintTemplateBlock.h"
#include <QJsonObject>
#include <array>
#include <functional>
#include <memory>

class TPrintDesigner;
class TPrintGroup;
class TPrintGroupBlock;
class TPrintTextBlock;

// A paper format: name and portrait size in millimetres.
struct TFormat
{
    const char *name;
    int width;
    int height;
};
// "A1" .. "A6".
const std::array<TFormat, 6> &PaperFormats();

// The items of the block menu as the document switches them; an item left unset keeps its state.
struct TBlockMenuState
{
    enum TItem { miOrder, miCopy, miPaste, miGroup, miUngroup, miSave, miLoad, miCount };
    std::array<int, miCount> Items{-1, -1, -1, -1, -1, -1, -1};  // -1 unchanged, 0 off, 1 on
};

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
    QString Caption() const { return fCaption; }
    // An empty name becomes "Новый лист" with a message.
    void SetCaption(const QString &Value);
    int Format() const { return fFormat; }
    // The sheet of the format, portrait.
    void SetFormat(int Value);
    int Orientation() const { return fOrientation; }
    // Exchanges the sheet's width and height.
    void SetOrientation(int Value);
    // Without exchanging the sheet (a stored or dialog sheet is exchanged already).
    void SetOrientationOnly(int Value) { fOrientation = Value; }
    // The paper of the format, exchanged for landscape.
    int GetWidthMM() const;
    int GetHeightMM() const;
    double GetWidth() const { return MMToPix(GetWidthMM()); }
    double GetHeight() const { return MMToPix(GetHeightMM()); }
    int SizeFieldXMM() const;
    int SizeFieldYMM() const;
    void SetSizeFieldXMM(int Value);
    void SetSizeFieldYMM(int Value);
    int LeftMarginMM() const;
    int TopMarginMM() const;
    int RightMarginMM() const;
    int BottomMarginMM() const;
    void SetLeftMarginMM(int Value);
    void SetTopMarginMM(int Value);
    void SetRightMarginMM(int Value);
    void SetBottomMarginMM(int Value);
    int GridStepMM() const;
    // A step below 1 mm is refused with a message.
    void SetGridStepMM(int Value);
    int FrameLineType() const { return fFrame.LineType; }
    void SetFrameLineType(int Value);
    int FrameColor() const { return fFrame.Color; }
    void SetFrameColor(int Value);
    double FrameWidth() const { return fFrame.Width; }
    void SetFrameWidth(double Value);
    double FrameWidthMM() const { return PixToMM(fFrame.Width); }
    void SetFrameWidthMM(double Value);
    bool IsFrameLeft() const { return fFrame.Left; }
    bool IsFrameRight() const { return fFrame.Right; }
    bool IsFrameTop() const { return fFrame.Top; }
    bool IsFrameBottom() const { return fFrame.Bottom; }
    void SetIsFrameLeft(bool Value);
    void SetIsFrameRight(bool Value);
    void SetIsFrameTop(bool Value);
    void SetIsFrameBottom(bool Value);
    // The inspector's list when nothing is selected.
    TElemProperties GetProperties();

    // --- Drawing ------------------------------------------------------------------------------
    void draw(const TSchemViewParams &_ViewParams, bool NoGrid);
    void drawFrame(const TSchemViewParams &_ViewParams);
    void drawWorkspace(const TSchemViewParams &_ViewParams, bool NoWorkspace);
    void drawGrid(const TSchemViewParams &_ViewParams);

    // --- Input --------------------------------------------------------------------------------
    // The designer canvas's mouse and key messages.
    void EventsHandler(TMessage &_Message);
    // The end of a rubber band: the blocks wholly inside the selection rectangle become the group.
    void Content();
    // The selection rectangle: press point to the latest move, not normalised.
    TRect SelectRect;

    // --- Clipboard ----------------------------------------------------------------------------
    void InClipBoard();
    void FromClipBoard();
    bool HasClipBoard() const { return fHasClipBoard; }

    // --- Order --------------------------------------------------------------------------------
    void Up();
    void Down();
    void First();
    void Last();
    bool UpBlock();
    bool DownBlock();
    bool FirstBlock();
    bool LastBlock();

    // --- Alignment and formatting -------------------------------------------------------------
    void AlignBlock(TVLAlignPosition Pos);
    void AlignBlocksInGroup(TVLGroupAlign Pos);
    void UpdateFrame(TVLFrameType _Frame);
    void UpdateFrameColor(int _C);
    void UpdateFrameWidth(double _W);
    void UpdateLineType(int _LT);
    void UpdateFillColor(int _C);
    // The text tool bar: to the active block when it is a text block (another kind is left
    // alone), else to the text blocks of the selection group. The size is the font height in
    // document units and makes each block one line of it high.
    void UpdateFontName(const QString &_Name);
    void UpdateFontHeight(int _V);
    void UpdateFontColor(int _C);
    void UpdateFontBold(bool _V);
    void UpdateFontItalic(bool _V);
    void UpdateFontUnderline(bool _V);
    void UpdateFontHAlign(int _V);
    void UpdateFontVAlign(int _V);

    // --- Storage ------------------------------------------------------------------------------
    QString AsJSON() const;
    void FromJSON(const QString &JSONstr);
    void Load(int _Id);
    // False when the server refused (shown).
    bool Save();
    void SaveBlock(const QString &Cap);
    void LoadBlock(int _Id);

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
    // Frees every block; the active block becomes none.
    void Clear();
    // Frees the active block; true when there was one.
    bool delBlock();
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
    // Picks from the structure tree: one block, or several.
    void SetActiveBlockInd(void *Value);
    void SetGroupFromStructure(const TObjectsArr &Value);

    int ID = 0;
    bool Grid = true;
    bool CrossBorder = false;
    bool AlignGrid = false;
    TBlockFrame fFrame;
    int color = 0xFFFFFF;
    int IndexList = 3;

private:
    TPrintDesigner *owner;
    TPrintBlock *fActiveBlock = nullptr;
    TPrintOwnedBlocks blocks;
    std::unique_ptr<TPrintGroup> fGroup;
    // Moves the active block to place To of the list; false when it stays.
    bool MoveActiveTo(int To);
    // Drops the group with its blocks left as they are.
    void DropGroup();
    void OnLeftDown(TMessage &_Message, const TPoint &P);
    void OnDeleteKey();
    void OnContextMenu(const TPoint &P);
    void UpdateTextBlocks(const std::function<void(TPrintTextBlock *)> &Work);

    QString fCaption;
    int fFormat = 3;
    int fOrientation = 0;
    QJsonObject ClipBoard;
    bool fHasClipBoard = false;
    double fsizeFieldX = 0;
    double fsizeFieldY = 0;
    double fGridStep = 0;
    double fleftMargin = 0;
    double frightMargin = 0;
    double ftopMargin = 0;
    double fbottomMargin = 0;
};
