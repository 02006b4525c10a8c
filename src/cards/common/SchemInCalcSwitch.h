#pragma once
// The switch "Учитывать внутреннюю схему в расчете" of the cards of elements with an internal
// scheme (chamber, pumping station): read from the server when the card loads, written only
// when the user changed it.
class QCheckBox;
class QWidget;
struct TAheadRead;

class TSchemInCalcSwitch
{
public:
    explicit TSchemInCalcSwitch(QWidget *Parent);

    // Reads the stored switch (ElemsSchems 21) into the box; it becomes the stored state.
    void Load(int Id, int IdObject, int IdNetwork);
    // Load's call, to be sent ahead.
    static TAheadRead LoadRead(int Id, int IdObject, int IdNetwork);
    // Whether the box is shown and differs from the stored state.
    bool Changed() const;
    // Writes the box (ElemsSchems 20) when Changed; false, told to the user, when the server
    // refused it (the stored state stays).
    bool Save(int Id, int IdObject, int IdNetwork);

    QCheckBox *Box;
    bool Old = false;   // the stored state, as loaded or last saved
};
