#pragma once
// Length-prefixed frames: 4-byte big-endian payload length, then the payload.
#include <QByteArray>
#include <QString>

namespace vlproto {

constexpr quint32 kMaxFrameSize = 64u * 1024u * 1024u;

QByteArray EncodeFrame(const QByteArray &payload);

// Accumulates bytes from a stream and cuts them into payloads.
class FrameDecoder
{
public:
    explicit FrameDecoder(quint32 maxFrame = kMaxFrameSize) : fMaxFrame(maxFrame) {}
    // The bytes of a large frame go straight into its payload: neither copied again when the
    // frame is whole nor moved about meanwhile.
    void Append(const QByteArray &bytes);
    void SetMaxFrame(quint32 maxFrame) { fMaxFrame = maxFrame; }
    enum class Result { NeedMore, Frame, Error };
    // Takes the next whole payload out of the buffer; Error when the declared size is over the limit.
    Result Next(QByteArray &payload);
    QString ErrorText() const { return fError; }
    qsizetype Buffered() const { return fBuffer.size() - fPos + fLarge.size(); }
    // A frame of more than kLargeFrame bytes is under way.
    bool InLargeFrame() const { return fLargeSize > 0; }

    // Frames of more than this are gathered in a payload of their own.
    static constexpr quint32 kLargeFrame = 64 * 1024;

private:
    QByteArray fBuffer;
    qsizetype fPos = 0;
    QByteArray fLarge;          // the payload of a large frame being received
    quint32 fLargeSize = 0;     // its declared size; 0: none under way
    quint32 fMaxFrame;
    QString fError;
};

} // namespace vlproto
