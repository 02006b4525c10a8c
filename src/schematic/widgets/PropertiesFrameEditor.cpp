/*
 * Runs one edit of an inspector value cell from opening to writing. The view asks the delegate's
 * createEditor for a control; that makes a TVTCustomEditor for the row's entry, whose PrepareEdit
 * builds a control or runs a dialog. When the edit is committed, the view calls setModelData, and
 * EndEdit moves the control's value into the entry and from there to the edited thing. fEdit holds
 * the edit in progress and is emptied before a value is written or an edit dropped, so focus or
 * commit signals that arrive later find nothing to end. The frame's fWriting is raised around each
 * write, and ApplyPending is queued for afterwards.
 */
#include "schematic/widgets/PropertiesFrameEditor.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/TreeGrid.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcProps, "velmor.props")

QString PictureFilter()
{
    // With the formats png and jpg the filter reads "Изображения (*.png *.jpg)".
    QStringList masks;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        masks << QStringLiteral("*.") + QString::fromLatin1(f);
    return QStringLiteral("Изображения (%1)").arg(masks.join(QLatin1Char(' ')));
}

// The kinds that PrepareEdit gives the number key filter; other text entries accept any character.
bool IsNumberKind(const TElemProperty &p)
{
    return p.aType == ptFloat || p.aType == ptInteger || p.aType == ptInt64;
}

} // namespace

// RunColorDialog and RunPictureDialog test these functions before calling them, so an empty one
// counts as a cancelled dialog.
TPropsEditorDialogs PropsEditorDialogs{
    [](int &Color, QWidget *Parent) { return PickColorDialog(Color, Parent); },
    [](QWidget *Parent) { return QFileDialog::getOpenFileName(Parent, QStringLiteral("Открыть изображение"), QString(), PictureFilter()); },
};

bool LoadPictureFile(const QString &File, QImage &Image)
{
    QImageReader reader(File);
    const QImage img = reader.read();
    if (img.isNull()) {
        qCWarning(lcProps) << "picture" << File << reader.errorString();
        ShowMessage(QStringLiteral("Не удалось загрузить изображение"));
        return false;
    }
    // Image is assigned only after a successful read, and in one pixel format whatever the file's
    // own was.
    Image = img.convertToFormat(QImage::Format_ARGB32);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TVTCustomEditor
// ---------------------------------------------------------------------------------------------

void TVTCustomEditor::FillLibraryList(QComboBox *Box)
{
    // Each item carries the library id as its data, and EndEdit hands that id, not the list
    // position, to SetById. Id 0 is the "Не задан" row.
    Box->addItem(QStringLiteral("Не задан"), 0);
    int current = 0;
    switch (fProperty->aType) {
    case ptLineStyle: {
        current = static_cast<TLineStyleProperty *>(fProperty)->GetId();
        for (const auto &s : LineStylesManadger.Styles)
            Box->addItem(s->Caption, s->Id);
        break;
    }
    case ptFillStyle: {
        current = static_cast<TFillStyleProperty *>(fProperty)->GetId();
        for (const auto &s : FillStylesManadger.Styles)
            Box->addItem(s->Caption, s->Id);
        break;
    }
    // PrepareEdit calls this for line styles, fill styles and symbols, so the default branch is
    // the symbol entry and the cast holds.
    default: {
        auto *p = static_cast<TSymbolProperty *>(fProperty);
        current = p->GetId();
        for (TSymbol *s : SymbolsManadger.GetByType(p->Tip()))
            Box->addItem(s->Caption(), s->Id());
        break;
    }
    }
    // findData gives -1 for an id that the library does not list; the list then stands on row 0,
    // "Не задан".
    Box->setCurrentIndex(std::max(0, Box->findData(current)));
}

// The dialog works on a copy of the colour, which goes back into the entry only when the choice is
// confirmed. EndEdit runs in both cases and finds no control to read, since PrepareEdit has
// deleted the last one.
void TVTCustomEditor::RunColorDialog(QWidget *Parent)
{
    auto *p = static_cast<TColorProperty *>(fProperty);
    int color = p->Value();
    if (PropsEditorDialogs.ChooseColor && PropsEditorDialogs.ChooseColor(color, Parent))
        p->SetValueField(color);
    EndEdit();
}

void TVTCustomEditor::RunPictureDialog(QWidget *Parent)
{
    auto *p = static_cast<TPictureProperty *>(fProperty);
    // A cancelled dialog gives an empty name; the entry's picture is then left alone and the edit
    // ends as usual.
    const QString file = PropsEditorDialogs.ChoosePicture ? PropsEditorDialogs.ChoosePicture(Parent) : QString();
    if (!file.isEmpty()) {
        QImage img;
        if (!LoadPictureFile(file, img))
            return; // the entry keeps its picture, nothing is written
        p->SetValueField(img);
    }
    EndEdit();
}

QWidget *TVTCustomEditor::PrepareEdit(QWidget *Parent)
{
    // Deleting the old control also clears the QPointer, so for the dialog kinds FEdit is null,
    // which Control() and EndEdit rely on.
    delete FEdit.data();
    switch (fProperty->aType) {
    case ptBoolean: {
        auto *b = new QCheckBox(Parent);
        b->setChecked(static_cast<TBooleanProperty *>(fProperty)->Value());
        b->setAutoFillBackground(true);
        FEdit = b;
        break;
    }
    case ptArray: {
        auto *p = static_cast<TArrayProperty *>(fProperty);
        auto *box = new QComboBox(Parent);
        for (int i = 0; i < p->Values.size(); ++i)
            box->addItem(p->Values[i], i);
        // A value outside the list gives -1 from findData and shows the first text instead.
        box->setCurrentIndex(std::max(0, box->findData(p->Value())));
        FEdit = box;
        break;
    }
    case ptLineStyle:
    case ptFillStyle:
    case ptSymbol: {
        auto *box = new QComboBox(Parent);
        FillLibraryList(box);
        FEdit = box;
        break;
    }
    case ptFont: {
        auto *box = new QComboBox(Parent);
        box->setEditable(true);
        // A typed name is used for this entry but not added to the list of system fonts.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(QFontDatabase::families());
        // For a font that is not installed findText gives -1 and selects nothing; setEditText on
        // the next line still shows its name.
        box->setCurrentIndex(box->findText(fProperty->ToString(CInd)));
        box->setEditText(fProperty->ToString(CInd));
        FEdit = box;
        break;
    }
    case ptColor:
        RunColorDialog(Parent);
        return nullptr;
    case ptPicture:
        RunPictureDialog(Parent);
        return nullptr;
    default: {
        auto *e = new QLineEdit(Parent);
        e->setText(fProperty->ToString(CInd));
        e->setFrame(false);
        // X and Y rows of points take any character
        if (IsNumberKind(*fProperty))
            MakeFloatField(e);
        FEdit = e;
        break;
    }
    }
    // The view shows the control itself once it has placed it over the cell.
    FEdit->hide();
    return FEdit;
}

// Works in two steps: the value is read by the type of the control, then stored by the kind of the
// entry. Text kinds, numbers and check boxes go through FromString, list kinds through their id or
// index.
bool TVTCustomEditor::EndEdit()
{
    QString text;
    // Stays -1 when a list has no current item.
    int chosen = -1;
    if (auto *e = qobject_cast<QLineEdit *>(FEdit)) {
        text = e->text();
    } else if (auto *b = qobject_cast<QCheckBox *>(FEdit)) {
        // A check box is passed on as text: "*" for checked, an empty string for unchecked.
        text = b->isChecked() ? QStringLiteral("*") : QString();
    } else if (auto *box = qobject_cast<QComboBox *>(FEdit)) {
        // Only the font list is editable; its text counts, as a typed name has no item data.
        if (box->isEditable()) {
            text = box->currentText().trimmed();
        } else if (box->currentIndex() >= 0) {
            text = box->currentText();
            chosen = box->currentData().toInt();
        }
    }
    switch (fProperty->aType) {
    case ptArray:
        static_cast<TArrayProperty *>(fProperty)->SetValueField(chosen);
        break;
    case ptLineStyle:
        static_cast<TLineStyleProperty *>(fProperty)->SetById(chosen);
        break;
    case ptFillStyle:
        static_cast<TFillStyleProperty *>(fProperty)->SetById(chosen);
        break;
    case ptSymbol:
        static_cast<TSymbolProperty *>(fProperty)->SetById(chosen);
        break;
    case ptColor:
    case ptPicture:
        break;
    case ptFont:
        // a name typed that is no system font is taken as typed; an empty text keeps the name
        if (!text.isEmpty())
            fProperty->FromString(CInd, text);
        break;
    default:
        fProperty->FromString(CInd, text);
        break;
    }
    // Until here the value has changed in the entry alone; this call carries it to the edited
    // thing.
    fProperty->SetElemValue();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TPropsEditorDelegate
// ---------------------------------------------------------------------------------------------

TPropsEditorDelegate::TPropsEditorDelegate(TPropsFrame *Frame) : QStyledItemDelegate(Frame), fFrame(Frame) {}

TPropsEditorDelegate::~TPropsEditorDelegate() = default;

QWidget *TPropsEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    TTreeNode *node = fFrame->PropertiesVST->NodeOf(index);
    const TPropRow row = fFrame->RowOf(node);
    if (!row.Entry)
        return nullptr;
    // a group member's own row number is its place in the group; point rows keep theirs
    const int cind = row.Top != row.Entry ? -1 : row.SubInd;
    fEdit = std::make_unique<TVTCustomEditor>(row.Entry, cind);
    // Dialog entries write their value inside PrepareEdit. The raised count makes the frame hold
    // back entries handed over meanwhile, so row.Entry stays alive until the call returns.
    ++fFrame->fWriting;
    QWidget *w = fEdit->PrepareEdit(parent);
    --fFrame->fWriting;
    if (!w) {
        // a dialog entry: its edit is over
        fEdit.reset();
        fFrame->PropertiesVST->InvalidateNode(node);
        // Queued, so that rows are not rebuilt while the view is still inside createEditor with
        // this index. The QPointer covers a frame destroyed before the call runs.
        QMetaObject::invokeMethod(fFrame, [f = QPointer<TPropsFrame>(fFrame)] {
            if (f)
                f->ApplyPending();
        }, Qt::QueuedConnection);
    }
    return w;
}

void TPropsEditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    // A commit from a control that does not belong to the current edit, or that comes after the
    // edit was dropped, writes nothing.
    if (!fEdit || fEdit->Control() != editor)
        return;
    // Taking the edit out of fEdit first makes Editing() false during the write, so a CommitEdit
    // reached from inside it does not write a second time.
    const std::unique_ptr<TVTCustomEditor> edit = std::move(fEdit);
    ++fFrame->fWriting;
    edit->EndEdit();
    --fFrame->fWriting;
    fFrame->PropertiesVST->InvalidateNode(fFrame->PropertiesVST->NodeOf(index));
    QMetaObject::invokeMethod(fFrame, [f = QPointer<TPropsFrame>(fFrame)] {
        if (f)
            f->ApplyPending();
    }, Qt::QueuedConnection);
}

void TPropsEditorDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// The value must be committed before closeEditor, which gives up the control. The control is
// fetched beforehand because setModelData empties fEdit; the final reset covers a commit that did
// not reach it.
void TPropsEditorDelegate::CommitEdit()
{
    if (!Editing())
        return;
    QWidget *w = fEdit->Control();
    emit commitData(w);
    emit closeEditor(w, QAbstractItemDelegate::NoHint);
    fEdit.reset();
}

void TPropsEditorDelegate::DropEdit()
{
    if (!Editing())
        return;
    QWidget *w = fEdit->Control();
    // Emptied before the control closes: the loss of focus that closing causes would otherwise
    // pass the FocusOut test in eventFilter and commit the value.
    fEdit.reset();
    emit closeEditor(w, QAbstractItemDelegate::RevertModelCache);
}

bool TPropsEditorDelegate::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *w = qobject_cast<QWidget *>(Watched);
    if (Event->type() == QEvent::KeyPress && w && fEdit && fEdit->Control() == w) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        const int key = ke->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && ke->modifiers() == Qt::NoModifier) {
            // While the list is dropped down, the arrows choose an item in it.
            if (auto *box = qobject_cast<QComboBox *>(w); box && box->view()->isVisible())
                return false;
            CommitEdit();
            // The key is posted rather than sent, so the tree moves its row after the edit has
            // been closed.
            QCoreApplication::postEvent(fFrame->PropertiesVST, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CommitEdit();
            return true;
        }
        if (key == Qt::Key_Escape) {
            DropEdit();
            return true;
        }
    }
    if (Event->type() == QEvent::FocusOut && w && fEdit && fEdit->Control() == w) {
        // a list's own popup takes the focus without ending the edit
        if (auto *box = qobject_cast<QComboBox *>(w); box && box->view()->isVisible())
            return false;
        // The focus may have moved to a part of the control itself, such as the text box of the
        // font list.
        if (w->isAncestorOf(QApplication::focusWidget()))
            return false;
        CommitEdit();
        // The value is written, but the control still gets its own focus event.
        return false;
    }
    return QStyledItemDelegate::eventFilter(Watched, Event);
}
