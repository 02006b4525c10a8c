#pragma once
// The tile of the symbols reference book: the symbol's 50 x 50 preview ("Pic") with its caption.
// A double click opens the symbol in the editor.
#include "styles/forms/StyleTileFrame.h"
#include <QImage>

class TSymbolFrame : public TStyleTileFrame
{
    Q_OBJECT
public:
    explicit TSymbolFrame(QWidget *AOwner);

    const QImage &Picture() const { return fPicture; }
    // Opens the symbol editor on the tile's symbol; true when the symbol was stored (the tile is
    // then read again and the library follows).
    bool EditSymbol();
    // Called after the tile's symbol was stored from the editor.
    std::function<void()> OnEdited;

protected:
    int OneMode() const override { return 2; }
    TClientDataSet &OpenOwnRow() override;
    void LoadStyle(TClientDataSet &DS) override;
    void PaintBoxPaint(QPainter &p) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QImage fPicture;
};

// Runs the symbol editor modally on a symbol (Id > 0) or on a new symbol of element type ObjType;
// the stored symbol's id, 0 when nothing was stored. Tests replace it.
extern std::function<int(QWidget *Owner, int Id, int ObjType)> RunSymbolEditor;
