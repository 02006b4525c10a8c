#pragma once
// The window "НУР источника": the own-needs norm documents of a heat source, added, opened and
// deleted from here; the source card's "НУР" opens it (MainHooks.ShowIstokNURs).
#include <QDialog>
#include <memory>
#include <vector>

class QPushButton;
class QWidget;
class TTreeGrid;

class TIstNURsForm : public QDialog
{
public:
    explicit TIstNURsForm(QWidget *Parent = nullptr);
    ~TIstNURsForm() override;

    struct TNURNode
    {
        int Id = 0;
        QString Caption;
        int Year = 0;
        QString DopInfo;
    };

    int IdIstok = 0;
    int IdObject = 0;
    TTreeGrid *NURVST;
    QWidget *FunctPanel;
    QPushButton *AddBtn, *EditBtn, *DelBtn;

    // Reloads the list from the server.
    void FillGrid();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void Edit(int Id);
    void DelBtnClick();
    std::vector<std::unique_ptr<TNURNode>> fNodes;
};

// Fills MainHooks.ShowIstokNURs.
void InstallIstokNURs();
