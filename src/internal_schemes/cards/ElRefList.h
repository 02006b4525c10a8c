#pragma once
// A list of an electric card that names a record of a reference book: filled from the book with
// the stored id chosen (no choice when the book lacks it), its "..." button opens the book and
// chooses the remembered record again by id. The id is written only when the choice changed:
// the chosen record's id, -1 for no choice; an untouched list keeps a stored id the book lacks.
#include "internal_schemes/cards/BasePassports.h"
#include <QString>
#include <functional>

class QComboBox;
class QFormLayout;
class QToolButton;
class QWidget;
class TClientDataSet;

class TElRefList : public TGostCardPart
{
public:
    // Adds the row Label to Layout; the button is disabled, its hint naming the module, while
    // the book is not installed.
    TElRefList(QWidget *Parent, QFormLayout *Layout, const QString &Label, const QString &Book, const QString &Field, int Variant = 0);
    TElRefList(const TElRefList &) = delete;
    TElRefList &operator=(const TElRefList &) = delete;

    // Fills the list with the book's records and chooses SelId: none when no record has it.
    void FillRefList(int SelId);
    // The stored id of the kind row chosen; it becomes the loaded choice.
    void Load(TClientDataSet &Kind) override;
    // The chosen record's id, -1 for no choice.
    int ChosenId() const;
    // Writes the choice into the kind row when it differs from the loaded one (Edit first).
    void Write(TClientDataSet &Kind, const std::function<void()> &Edit) const override;
    // The present choice becomes the loaded one (after a stored save).
    void Saved() override;
    // The button: the book shown modally over Owner, then the list refilled keeping the choice.
    void BtnClick(QWidget *Owner);

    QComboBox *Box;
    QToolButton *Btn;
    const QString Book;
    const QString Field;
    const int Variant;      // the book's variant (its list's Tag)

private:
    int fLoaded = -1;
};
