#include "print/template/VLPrintTemplate.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include <algorithm>

TPrintShablon::TPrintShablon(TPrintDesigner *_Owner) : owner(_Owner)
{
    fCaption = QStringLiteral("Новый лист");
    fFrame.Init();
    fFrame.SetLineType(2);
    fFrame.SetEdges(vlftAll);
    fsizeFieldX = MMToPix(210);
    fsizeFieldY = MMToPix(297);
    fGridStep = MMToPix(5);
    fleftMargin = frightMargin = ftopMargin = fbottomMargin = MMToPix(5);
}

TPrintShablon::~TPrintShablon()
{
    fGroup.reset();
    fActiveBlock = nullptr;
    blocks.clear();
}

void TPrintShablon::Repaint()
{
    if (owner)
        owner->Repaint();
}

TStructElems TPrintShablon::StructureElems() const
{
    TStructElems elems;
    for (const auto &b : blocks) {
        auto e = std::make_unique<TStructElem>();
        e->Init(b->Caption(), TypeToInt(b->typeBlock), b.get());
        elems.push_back(std::move(e));
    }
    return elems;
}

void TPrintShablon::UpdateStruct()
{
    if (owner)
        owner->FillStructFrame(StructureElems());
}

void TPrintShablon::SelectNodeInStructure()
{
    if (owner)
        owner->SelectStructNode(fActiveBlock);
}

void TPrintShablon::SelectNodesInStructure()
{
    if (!owner)
        return;
    TObjectsArr objs;
    if (fGroup)
        for (TPrintBlock *b : fGroup->Blocks())
            objs.push_back(b);
    owner->SelectStructNodes(objs);
}

// --- Page ------------------------------------------------------------------------------------

namespace {

void StoreAndRepaint(TPrintShablon *S, double &Field, double Value)
{
    if (Field == Value)
        return;
    Field = Value;
    S->Repaint();
}

} // namespace

void TPrintShablon::SetLeftMargin(double Value)
{
    StoreAndRepaint(this, fleftMargin, Value);
}

void TPrintShablon::SetTopMargin(double Value)
{
    StoreAndRepaint(this, ftopMargin, Value);
}

void TPrintShablon::SetRightMargin(double Value)
{
    StoreAndRepaint(this, frightMargin, Value);
}

void TPrintShablon::SetBottomMargin(double Value)
{
    StoreAndRepaint(this, fbottomMargin, Value);
}

void TPrintShablon::SetGridStep(double Value)
{
    StoreAndRepaint(this, fGridStep, Value);
}

// --- Blocks ----------------------------------------------------------------------------------

TPrintBlock *TPrintShablon::GetBlock(int Index) const
{
    return Index >= 0 && Index < count() ? blocks[size_t(Index)].get() : nullptr;
}

int TPrintShablon::IndexOf(const TPrintBlock *Block) const
{
    for (int i = 0; i < count(); ++i)
        if (blocks[size_t(i)].get() == Block)
            return i;
    return -1;
}

TPrintArrayBlock TPrintShablon::Blocks() const
{
    TPrintArrayBlock r;
    for (const auto &b : blocks)
        r.push_back(b.get());
    return r;
}

TPrintBlock *TPrintShablon::AddBlock(std::unique_ptr<TPrintBlock> Block)
{
    if (!Block)
        return nullptr;
    Block->owner = this;
    blocks.push_back(std::move(Block));
    return blocks.back().get();
}

TPrintBlock *TPrintShablon::createBlock(TTypeBlock _typeBlock, const TRealPoint &_point1, const TRealPoint &_point2, bool)
{
    std::unique_ptr<TPrintBlock> b = NewPrintBlock(_typeBlock, this);
    if (!b)
        return nullptr;
    if (_typeBlock == tpGroupBlock) {
        SendMass(static_cast<TPrintGroupBlock *>(b.get()));
        delBlocks();
    }
    b->point1 = _point1;
    b->point2 = _point2;
    TPrintBlock *raw = AddBlock(std::move(b));
    UpdateStruct();
    SetactiveBlock(raw);
    return raw;
}

void TPrintShablon::deleteBlock(TPrintBlock *Block)
{
    if (fGroup)
        fGroup->Del(Block);
    if (fActiveBlock == Block)
        fActiveBlock = nullptr;
    const int i = IndexOf(Block);
    if (i < 0)
        return;
    blocks.erase(blocks.begin() + i);
    UpdateStruct();
}

std::unique_ptr<TPrintBlock> TPrintShablon::deleteElem(TPrintBlock *Block)
{
    const int i = IndexOf(Block);
    if (i < 0)
        return nullptr;
    std::unique_ptr<TPrintBlock> b = std::move(blocks[size_t(i)]);
    blocks.erase(blocks.begin() + i);
    UpdateStruct();
    return b;
}

bool TPrintShablon::delBlocks()
{
    if (!fGroup)
        return false;
    // The blocks were handed over before (to a group block); any still listed stay.
    SetGroup(nullptr);
    Repaint();
    UpdateStruct();
    return true;
}

TPrintBlock *TPrintShablon::getHitObject(int _X, int _Y)
{
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if ((*it)->HitTest(_X, _Y))
            return it->get();
    if (owner)
        owner->fMode = psmNil;
    return nullptr;
}

void TPrintShablon::LoadMass(TPrintOwnedBlocks mas)
{
    TPrintArrayBlock added;
    for (auto &b : mas)
        added.push_back(AddBlock(std::move(b)));
    auto g = std::make_unique<TPrintGroup>(this);
    g->LoadMass(added);
    SetGroup(std::move(g));
    UpdateStruct();
    SelectNodesInStructure();
}

void TPrintShablon::SendMass(TPrintGroupBlock *block)
{
    if (fGroup)
        fGroup->SendMass(block);
}

void TPrintShablon::PutInGroup()
{
    if (fGroup)
        createBlock(tpGroupBlock, fGroup->TopLeftPoint(), fGroup->BottomRightPoint(), false);
}

void TPrintShablon::ExtractInGroup()
{
    TPrintBlock *gb = fActiveBlock;
    if (!gb || gb->typeBlock != tpGroupBlock)
        return;
    SetactiveBlock(nullptr);
    gb->SendMass();
    deleteElem(gb);
}

// --- Selection -------------------------------------------------------------------------------

void TPrintShablon::SetactiveBlock(TPrintBlock *Value)
{
    if (Value != fActiveBlock) {
        fActiveBlock = Value;
        if (owner)
            owner->FillPropsFrame(Value ? Value->GetProperties() : TElemProperties());
    }
    SelectNodeInStructure();
    if (owner)
        owner->UpdateComponents();
}

void TPrintShablon::SetGroup(std::unique_ptr<TPrintGroup> Value)
{
    if (Value.get() != fGroup.get()) {
        fGroup = std::move(Value);
        if (owner)
            owner->FillPropsFrame(fGroup ? fGroup->GetProperties() : TElemProperties());
    }
    if (owner)
        owner->UpdateComponents();
}
