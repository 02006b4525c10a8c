#pragma once
// The node strip of every edge card: the start and end node captions, read only, and the button
// that exchanges them; the card stores the exchange with its save.
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class TClientDataSet;

class TEdgeCardNodes : public QWidget
{
public:
    explicit TEdgeCardNodes(QWidget *Parent);

    // Reads the ids (Nusel, Kusel) and the captions from the section row; NeedSavePix off.
    void Load(TClientDataSet &Row);
    // Exchanges the captions and ids; a second exchange cancels the first.
    void ChangeUselNamesBtnClick();
    // "start | end" of the captions shown.
    QString PipeCaption() const;

    // The caption of the end node with that suffix ("_NU" or "_KU") of a row whose fields are
    // read by Field (none when missing): empty for a node element id below 1; a consumer by its
    // address; a node with an inlet and an outlet (types 10, 11, 12, 14, 16, 73) by its name and
    // the inlet or outlet mark by the sign of NodeId; any other by its name.
    static QString NodeCaption(const std::function<std::optional<QVariant>(const QString &)> &Field, const QString &Suffix, int NodeId);

    QLineEdit *NuselEdit;
    QLineEdit *KuselEdit;
    QToolButton *ChangeUselNamesBtn;
    int Nusel = 0;
    int Kusel = 0;
    int LoadedNusel = 0;
    int LoadedKusel = 0;
    // The ends stand exchanged against the stored geometry.
    bool NeedSavePix = false;
};
