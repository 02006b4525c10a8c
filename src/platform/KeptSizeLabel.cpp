#include "platform/KeptSizeLabel.h"
#include "platform/KeptHints.h"
#include <QFormLayout>
#include <QMovie>
#include <QPicture>
#include <QStyle>
#include <QTextDocument>

namespace {

// The hints by everything QLabel measures a plain text from; a few hundred texts at most.
TKeptHintsStore &KeptLabels()
{
    static TKeptHintsStore kept(512);
    return kept;
}

// A number into a key as four characters of 16 bits each (the key is made at every layout, so
// cheaply).
void AddNumber(QString &Key, qint64 N)
{
    for (int shift = 0; shift < 64; shift += 16)
        Key += QChar(ushort((quint64(N) >> shift) & 0xFFFF));
}

// The key of a label's hints; empty when they are not to be kept (rich text, word wrap, a
// picture, a style sheet).
QString LabelHintsKey(const QLabel &Label)
{
    if (Label.testAttribute(Qt::WA_StyleSheet) || Label.style()->inherits("QStyleSheetStyle") || Label.wordWrap() || Label.movie()
        || !Label.pixmap().isNull() || !Label.picture().isNull())
        return QString();
    const QString text = Label.text();
    if (Label.textFormat() != Qt::PlainText && (Label.textFormat() != Qt::AutoText || Qt::mightBeRichText(text)))
        return QString();
    const QString &font = LastFontKey(Label.font());
    const QMargins m = Label.contentsMargins();
    QString key;
    key.reserve(font.size() + text.size() + 64);
    AddNumber(key, font.size());
    key += font;
    for (const qint64 n : {qint64(Label.logicalDpiX()), qint64(Label.logicalDpiY()), qint64(quintptr(Label.style())), qint64(Label.alignment()),
                           qint64(Label.margin()), qint64(Label.indent()), qint64(Label.frameWidth()), qint64(m.left()), qint64(m.top()),
                           qint64(m.right()), qint64(m.bottom()), qint64(Label.minimumWidth()), qint64(Label.minimumHeight()),
                           qint64(Label.layoutDirection()), qint64(Label.buddy() != nullptr), qint64(Label.textInteractionFlags())})
        AddNumber(key, n);
    key += text;
    return key;
}

} // namespace

TKeptSizeLabel::TKeptSizeLabel(const QString &Text, QWidget *Parent) : QLabel(Text, Parent) {}

int TKeptSizeLabel::Measured()
{
    return KeptLabels().Measured;
}

int TKeptSizeLabel::Reused()
{
    return KeptLabels().Reused;
}

QSize TKeptSizeLabel::sizeHint() const
{
    return Hint(false);
}

QSize TKeptSizeLabel::minimumSizeHint() const
{
    return Hint(true);
}

QSize TKeptSizeLabel::Hint(bool Minimum) const
{
    // Polishing may change the font or the style the key is made of.
    ensurePolished();
    const QString key = LabelHintsKey(*this);
    if (key.isEmpty())
        return Minimum ? QLabel::minimumSizeHint() : QLabel::sizeHint();
    TKeptHints &kept = KeptLabels().At(key);
    if (kept.Hint.isValid()) {
        ++KeptLabels().Reused;
    } else {
        ++KeptLabels().Measured;
        // QLabel measures both hints at once.
        kept = {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    }
    return Minimum ? kept.Minimum : kept.Hint;
}

void InsertKeptLabelRow(QFormLayout *Form, int Row, const QString &Label, QWidget *Field)
{
    TKeptSizeLabel *label = nullptr;
    if (!Label.isEmpty()) {
        label = new TKeptSizeLabel(Label);
        label->setBuddy(Field);
    }
    Form->insertRow(Row, label, Field);
}
