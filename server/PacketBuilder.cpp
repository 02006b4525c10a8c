/*
 * Turns rows of a provider's open cursor into one packet frame per call, keeping the read position
 * in the Provider between calls. NextFrame writes the row the cursor stands on, then steps ahead,
 * so pendingRow already tells whether more remain. The caller repeats the call with the same
 * rowsLeft until last is set.
 */
#include "PacketBuilder.h"
#include "platform/protocol/Frame.h"

using namespace vlproto;

void PacketBuilder::PutCell(PacketWriter &w, const SqlQuery &q, int i, FieldType t)
{
    using K = SqlQuery::Cell;
    const SqlQuery::Cell cell = q.At(i);
    const K::Kind kind = cell.Type();
    if (kind == K::Null) {
        w.PutNull();
        return;
    }
    switch (t) {
    case FieldType::Integer:
        if (kind == K::Integer)
            return w.PutInt32(qint32(cell.Int64()));
        break;
    case FieldType::LargeInt:
        if (kind == K::Integer)
            return w.PutInt64(cell.Int64());
        break;
    case FieldType::Float:
        if (kind == K::Float)
            return w.PutFloat(cell.Double());
        if (kind == K::Integer)
            return w.PutFloat(double(cell.Int64()));
        break;
    case FieldType::Boolean:
        if (kind == K::Integer)
            return w.PutBool(cell.Int64() != 0);
        break;
    case FieldType::String:
        if (kind == K::Text)
            return w.PutTextUtf8(cell.Utf8());
        break;
    case FieldType::DateTime:
        if (kind == K::Text) {
            qint64 ms = 0;
            // Text that does not parse as a date and time leaves the switch and goes out through
            // PutValue.
            if (TextToWallMs(cell.Utf8(), ms))
                return w.PutInt64(ms);
        }
        break;
    case FieldType::Blob:
        if (kind == K::Blob) {
            const QByteArrayView b = cell.Bytes();
            return w.PutBytes(b.data(), b.size());
        }
        break;
    }
    // A value stored in another class than its field's goes through a variant.
    w.PutValue(q.Value(i));
}

QByteArray PacketBuilder::NextFrame(Provider &p, quint32 id, qint64 &rowsLeft, bool &last)
{
    PacketWriter w(id, p.fields);
    const int n = p.fields.size();
    // Size is checked before each row, so a frame may pass kFrameTarget by one row; a negative
    // rowsLeft never reaches 0 and so sets no limit.
    while (p.cursor && p.pendingRow && rowsLeft != 0 && w.Size() < kFrameTarget) {
        w.BeginRow();
        for (int i = 0; i < n; ++i)
            PutCell(w, *p.cursor, i, p.fields[i].type);
        w.EndRow();
        if (w.Size() > qsizetype(kMaxFrameSize) - 16)
            throw PacketTooLarge(QStringLiteral("Запись набора данных \"%1\" слишком велика для передачи").arg(p.name));
        if (rowsLeft > 0)
            --rowsLeft;
        p.pendingRow = p.cursor->Next();
    }
    // With 10 rows asked for and 10 left, the step after the tenth clears pendingRow, so a frame
    // ending there already says eof.
    const bool eof = !p.pendingRow;
    if (eof) {
        p.cursor.reset();
        p.eof = true;
    }
    last = eof || rowsLeft == 0;
    return w.Finish(eof, !last);
}
