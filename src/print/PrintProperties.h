#pragma once
// Inspector entries shared by the print blocks and the report objects: typed entries over an
// object's getter and setter, a read-only text, and the fill and frame entries ("Заливка" ..
// "Рамка") of any object with the fill and frame accessors.
#include "print/VLBlockFrame.h"
#include "schemcore/ElemProperty.h"
#include <memory>

// A typed inspector entry over an object's getter and setter.
template <class TEntry, class TGet, class TSet>
std::unique_ptr<TEntry> MakeEntry(const QString &Name, TGet Get, TSet Set)
{
    auto e = std::make_unique<TEntry>(Name, true);
    e->UpdateValue = std::move(Get);
    e->SetValue = std::move(Set);
    return e;
}

template <class TEntry, class TGet, class TSet>
TEntry *AddPropertyEntry(TElemProperties &Props, const QString &Name, TGet Get, TSet Set)
{
    auto e = MakeEntry<TEntry>(Name, std::move(Get), std::move(Set));
    TEntry *raw = e.get();
    Props.push_back(std::move(e));
    return raw;
}

// A read-only text entry.
void AddReadOnlyText(TElemProperties &Props, const QString &Name, const QString &Value);

// The group "Рамка" with its seven entries, bound to O's FrameLineType/FrameColor/FrameWidthMM
// and IsFrameLeft .. IsFrameBottom.
template <class T>
void AddFrameGroupEntry(TElemProperties &Props, T *O)
{
    auto group = std::make_unique<TGroupProperty>(QStringLiteral("Рамка"), false);
    auto lineType = MakeEntry<TArrayProperty>(QStringLiteral("Тип линиий"), [O] { return O->FrameLineType(); },
                                              [O](const int &v) { O->SetFrameLineType(v); });
    lineType->Values = FrameLineTypeNames();
    group->AddProperty(std::move(lineType));
    group->AddProperty(MakeEntry<TColorProperty>(QStringLiteral("Цвет рамки"), [O] { return O->FrameColor(); },
                                                 [O](const int &v) { O->SetFrameColor(v); }));
    group->AddProperty(MakeEntry<TFloatProperty>(QStringLiteral("Толщина рамки, мм"), [O] { return O->FrameWidthMM(); },
                                                 [O](const double &v) { O->SetFrameWidthMM(v); }));
    group->AddProperty(MakeEntry<TBooleanProperty>(QStringLiteral("Граница слева"), [O] { return O->IsFrameLeft(); },
                                                   [O](const bool &v) { O->SetIsFrameLeft(v); }));
    group->AddProperty(MakeEntry<TBooleanProperty>(QStringLiteral("Граница справа"), [O] { return O->IsFrameRight(); },
                                                   [O](const bool &v) { O->SetIsFrameRight(v); }));
    group->AddProperty(MakeEntry<TBooleanProperty>(QStringLiteral("Граница сверху"), [O] { return O->IsFrameTop(); },
                                                   [O](const bool &v) { O->SetIsFrameTop(v); }));
    group->AddProperty(MakeEntry<TBooleanProperty>(QStringLiteral("Граница снизу"), [O] { return O->IsFrameBottom(); },
                                                   [O](const bool &v) { O->SetIsFrameBottom(v); }));
    Props.push_back(std::move(group));
}

// "По вертикали" (сверху, по центру, снизу) and "По горизонтали" (слева, по центру, справа) bound
// to O's Vertically/Horizontally.
template <class T>
void AddTextAlignmentEntries(TElemProperties &Props, T *O)
{
    AddPropertyEntry<TArrayProperty>(Props, QStringLiteral("По вертикали"), [O] { return O->Vertically(); },
                                     [O](const int &v) { O->SetVertically(v); })
        ->Values = {QStringLiteral("сверху"), QStringLiteral("по центру"), QStringLiteral("снизу")};
    AddPropertyEntry<TArrayProperty>(Props, QStringLiteral("По горизонтали"), [O] { return O->Horizontally(); },
                                     [O](const int &v) { O->SetHorizontally(v); })
        ->Values = {QStringLiteral("слева"), QStringLiteral("по центру"), QStringLiteral("справа")};
}

// "Заливка" and "Цвет заливки" bound to O's IsFill/FillColor, then the group "Рамка".
template <class T>
void AddFillAndFrameEntries(TElemProperties &Props, T *O)
{
    AddPropertyEntry<TBooleanProperty>(Props, QStringLiteral("Заливка"), [O] { return O->IsFill(); },
                                       [O](const bool &v) { O->SetIsFill(v); });
    AddPropertyEntry<TColorProperty>(Props, QStringLiteral("Цвет заливки"), [O] { return O->FillColor(); },
                                     [O](const int &v) { O->SetFillColor(v); });
    AddFrameGroupEntry(Props, O);
}
