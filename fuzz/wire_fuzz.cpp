// libFuzzer target for everything the client parses from the server's byte stream.
#include "core/base/exceptions.h"
#include "protocol/wire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the stream is cut into reads.
    const std::size_t step = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    wire::PacketAssembler assembler(1 << 20);
    wire::ClusterAnswerReader cluster;
    try {
        for (std::size_t at = 0; at < length; at += step) {
            const QByteArrayView piece(bytes + at, static_cast<qsizetype>(std::min(step, length - at)));
            // The cluster answer ends at its third {02}, however the reads cut it.
            if (cluster.Feed(piece) == wire::ClusterAnswerReader::State::Complete) {
                const QString text = cluster.Text();
                if (text.count(wire::FieldSep) != 3 || text.back() != wire::FieldSep)
                    __builtin_trap();
            }
            if (cluster.Text().size() > wire::ClusterAnswerReader::MaxSize)
                __builtin_trap();
            assembler.Feed(piece);
            for (;;) {
                // The send operation reads messages as bytes first; the text form is what
                // every other parser gets.
                const auto raw = assembler.NextRaw();
                if (!raw)
                    break;
                const auto data = wire::DownloadDataBytes(*raw);
                if (data && (data->data() < raw->data() || data->data() + data->size() > raw->data() + raw->size()))
                    __builtin_trap();
                wire::UploadDataBytes(*raw);
                const std::optional<QString> packet = wire::Decode(*raw);
                // The bytes path takes exactly the messages the text path calls data.
                if ((wire::Classify(*packet) == wire::PacketKind::DownloadData) != data.has_value())
                    __builtin_trap();
                wire::SizeAnnouncement(*packet);
                if (const auto start = wire::ParseDownloadStart(*packet)) {
                    if (start->totalSize < 0 || start->totalSize > wire::MaxAnnouncedSize || start->blockSize < 0 ||
                        start->blockSize > wire::MaxAnnouncedSize)
                        __builtin_trap();
                }
                wire::IsUploadRequest(*packet);
                // Text and bytes agree on a download's data.
                if (wire::DownloadData(*packet) != (data ? std::optional(wire::Decode(*data)) : std::nullopt))
                    __builtin_trap();
                // The name the send operation and the dispatcher act on is the command's.
                if (const auto name = wire::CommandName(*packet); name && name->contains(packet->back()))
                    __builtin_trap();
                wire::FirstField(*packet);
                wire::ParseResumeReply(*packet);
                wire::ParseClusterAnswer(*packet);
                // Joining the fields with the list's own separator gives the packet back.
                const QStringList fields = wire::SplitFields(*packet);
                if (packet->size() >= 2 ? wire::JoinFields(fields, packet->back()) != *packet : !fields.isEmpty())
                    __builtin_trap();
                try {
                    wire::ParseCommand(*packet);
                } catch (const EZQException&) {
                    // Bad Base64 or zlib data is a reported error, not a crash.
                }
            }
        }
    } catch (const EZQWireError&) {
        // A message longer than the assembler's limit.
    }
    return 0;
}
