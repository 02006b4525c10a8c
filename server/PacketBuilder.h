#pragma once
// Reads the rows of a provider's cursor straight into packet frames: values in their field's own
// storage class go without a variant. A frame ends once it holds about kFrameTarget bytes, so a
// reply of any size goes out as a sequence of frames well within the frame limit.
#include "Provider.h"
#include <QByteArray>

// One row is larger than a frame may be.
class PacketTooLarge : public ETextError
{
public:
    using ETextError::ETextError;
};

class PacketBuilder
{
public:
    static constexpr qsizetype kFrameTarget = 256 * 1024;

    // The next frame of the reply `id` to a request for `rowsLeft` rows (negative: all), read
    // from the provider's open cursor; rowsLeft counts down and `last` marks the reply's last
    // frame. At the provider's end the cursor is closed and the frame says eof. Throws SqlError
    // when the cursor fails, PacketTooLarge when one row alone does not fit in a frame.
    QByteArray NextFrame(Provider &p, quint32 id, qint64 &rowsLeft, bool &last);

private:
    static void PutCell(vlproto::PacketWriter &w, const SqlQuery &q, int i, vlproto::FieldType t);
};
