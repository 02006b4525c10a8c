// Feeds arbitrary bytes through the frame decoder and every message decoder.
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"

// Hands each payload that Next extracts to all the message decoders in turn, whatever message it
// holds, and drops their results, so a run fails only by crashing or tripping a sanitizer. The
// loop ends at the first result other than Frame. Three of the decoders then get the unframed
// input too, which reaches them even when no frame comes out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vlproto::FrameDecoder decoder(1 << 20);
    decoder.Append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QByteArray payload;
    while (decoder.Next(payload) == vlproto::FrameDecoder::Result::Frame) {
        // Messages are declared anew on each pass, so nothing decoded from one frame carries over.
        vlproto::HelloMsg a; vlproto::Decode(payload, a);
        vlproto::WelcomeMsg b; vlproto::Decode(payload, b);
        vlproto::CallMsg c; vlproto::Decode(payload, c);
        vlproto::ReturnMsg d; vlproto::Decode(payload, d);
        vlproto::FaultMsg e; vlproto::Decode(payload, e);
        vlproto::GetRecordsMsg f; vlproto::Decode(payload, f);
        vlproto::PacketMsg g; vlproto::Decode(payload, g);
        vlproto::ApplyUpdatesMsg h; vlproto::Decode(payload, h);
        vlproto::ApplyResultMsg i; vlproto::Decode(payload, i);
        vlproto::CallbackMsg j; vlproto::Decode(payload, j);
        vlproto::CallbackResultMsg k; vlproto::Decode(payload, k);
    }
    // The payload itself as a message, without framing.
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    vlproto::PacketMsg p; vlproto::Decode(raw, p);
    vlproto::CallMsg c; vlproto::Decode(raw, c);
    vlproto::ApplyUpdatesMsg u; vlproto::Decode(raw, u);
    return 0;
}
