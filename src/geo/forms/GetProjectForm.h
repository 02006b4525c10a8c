#pragma once
// The chooser of a coordinate system, by category or by EPSG code.
#include "geo/forms/SysCoordBaseForm.h"
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TSystemCoord;

class TGetProjectForm : public TSCDialog
{
    Q_OBJECT
public:
    explicit TGetProjectForm(QWidget *parent = nullptr);
    ~TGetProjectForm() override;

    int IdProj = 0;        // in: the system to preselect; out: the chosen one (0 = local)
    QString CapProj;       // out: its caption

    QComboBox *cbCategory;
    QComboBox *cbProj;
    QLineEdit *edProjText;
    QLineEdit *edEPSG;
    QToolButton *btnSearch;

    void FormShow() override;
    void LoadSystems();
    // Selects the category (asked of the server when idCategory < 0) and the system IdProj.
    void Preselect(int idCategory = -1);
    void btnSearchClick();
    void btnOkClick() override;
    // The system of the selected entry, nullptr when none is selected.
    const TSystemCoord *SelectedSystem() const;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void UpdateProjText();
    bool fLoading = false;
    int fLoadedCategory = -1;
    std::vector<std::unique_ptr<TSystemCoord>> fEntries;
};

// Runs the chooser modally; true with the choice written back on OK.
bool ChooseProjection(QWidget *parent, int &IdProj, QString &CapProj);
