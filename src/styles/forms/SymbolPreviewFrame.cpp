/*
 * Shows a symbol as a tile and lets it be edited by a double click. LoadStyle keeps the stored
 * picture, or one drawn from the symbol's own description, for PaintBoxPaint. After a stored edit
 * EditSymbol reads the tile again, updates the library and then calls OnEdited.
 */
#include "styles/forms/SymbolPreviewFrame.h"
#include "styles/StyleServer.h"
#include "styles/VLSymbols.h"
#include "styles/forms/VLSymbolsEditor.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include <QEvent>
#include <QPainter>
#include <QPointer>

std::function<int(QWidget *Owner, int Id, int ObjType)> RunSymbolEditor = [](QWidget *Owner, int Id, int ObjType) {
    // The owner may be destroyed while exec runs and take the editor with it; the QPointer is then
    // null, so the id is 0 and the delete does nothing.
    QPointer<TVLSymbolEditorForm> editor = new TVLSymbolEditorForm(Owner);
    editor->Id = Id;
    editor->ObjType = ObjType;
    const bool stored = editor->exec() == QDialog::Accepted;
    const int id = editor ? editor->Id : 0;
    delete editor;
    return stored ? id : 0;
};

TSymbolFrame::TSymbolFrame(QWidget *AOwner) : TStyleTileFrame(AOwner, 112, 117, 50, 50)
{
}

TClientDataSet &TSymbolFrame::OpenOwnRow()
{
    return OpenStyleRows(DM->cdsSpisok, QStringLiteral("Symbols"), Id, 2);
}

void TSymbolFrame::LoadStyle(TClientDataSet &DS)
{
    TSymbol symbol;
    QImage img;
    const QByteArray bytes = DS.FieldByName(QStringLiteral("Pic")).AsBytes();
    // A missing or unreadable picture is drawn anew from the symbol's description.
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        symbol.LoadFromBase(DS);
        img = symbol.MakePreview();
    }
    fPicture = img;
}

void TSymbolFrame::PaintBoxPaint(QPainter &p)
{
    p.fillRect(PaintBox->rect(), Qt::white);
    if (!fPicture.isNull())
        p.drawImage(0, 0, fPicture);
}

bool TSymbolFrame::EditSymbol()
{
    if (!RunSymbolEditor || RunSymbolEditor(this, Id, 0) <= 0)
        return false;
    UpdateInfo(nullptr);
    SymbolsManadger.UpdateById(Id);
    CallHook(OnEdited);
    return true;
}

bool TSymbolFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        StyleGuarded([this] { EditSymbol(); });
        return true;
    }
    return TStyleTileFrame::eventFilter(watched, event);
}
