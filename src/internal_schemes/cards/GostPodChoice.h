#pragma once
// The pair "подающий" / "обратный" of a card over the kind row's "Pod" (a null value is supply):
// written only when the choice changed since the load or the last stored save.
#include "internal_schemes/cards/BasePassports.h"

class QRadioButton;
class QWidget;

class TGostPodChoice : public TGostCardPart
{
public:
    explicit TGostPodChoice(QWidget *Parent);
    void Load(TClientDataSet &Kind) override;
    void Write(TClientDataSet &Kind, const std::function<void()> &Edit) const override;
    void Saved() override;
    bool IsPod() const;

    QWidget *Group;        // the row holding both buttons
    QRadioButton *PodRB;   // "подающий"
    QRadioButton *ObrRB;   // "обратный"

private:
    bool fLoaded = true;
};
