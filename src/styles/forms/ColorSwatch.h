#pragma once
// A colour swatch of the style editors: shows a colour (0x00BBGGRR) and reports mouse presses.
#include <QFrame>

class TColorSwatch : public QFrame
{
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget *parent = nullptr);
    int Color() const { return fColor; }
    void SetColor(int Value);

signals:
    void MouseDown();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    int fColor = 0;
};
