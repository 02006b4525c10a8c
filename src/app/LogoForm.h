#pragma once
// The loading window shown while the main window loads its libraries and the last object:
// the step text, a percentage and a packet line.
#include <QLabel>
#include <QPointer>
#include <QWidget>

class TLogoForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLogoForm(QWidget *owner = nullptr);
    QLabel *Label1;     // step text
    QLabel *ProcLabel;  // percentage
    QLabel *PacketLab;  // packet text

    // A loading step: clears the percentage and the packet line, shows the text, repaints.
    void Step(const QString &text);
    // Progress of a loader over ElemsCount elements.
    void Init(int ElemsCount);
    void UpdateProgress(int Done, const QString &Packet = QString());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int fCount = 0;
};

extern QPointer<TLogoForm> LogoForm;
