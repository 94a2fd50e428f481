// Throughput of the wire format on large server packets and of Base64 on large files.
#include "protocol/base64.h"
#include "protocol/wire.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// "FUNK" {02} name {02} a 10 MB ";"-separated parameter list {02} {01}, as bytes.
QByteArray bigCommandPacket()
{
    // Reserves 64 bytes beyond 10 MiB, because the loop stops only after passing that size by up
    // to one entry of about 30 bytes.
    QByteArray params;
    params.reserve(10 * 1024 * 1024 + 64);
    int i = 0;
    while (params.size() < 10 * 1024 * 1024) {
        params += "Zeile ";
        params += QByteArray::number(i++);
        params += " mit etwas Text;";
    }
    return "FUNK\x02"
           "TABELLE\x02" +
           params + "\x02\x01";
}

void BM_AssembleAndSplitCommand10MB(benchmark::State& state)
{
    const QByteArray stream = bigCommandPacket();
    for (auto _ : state) {
        // A new assembler each iteration, so every iteration assembles the whole 10 MB packet from
        // nothing.
        wire::PacketAssembler assembler;
        // Arrives in 64 KiB reads, as from a socket.
        for (qsizetype at = 0; at < stream.size(); at += 65536)
            assembler.Feed(QByteArrayView(stream.constData() + at, std::min<qsizetype>(65536, stream.size() - at)));
        // The whole stream has been fed, so Next yields the one complete packet, which
        // ParseCommand then splits.
        const auto packet = assembler.Next();
        const auto command = wire::ParseCommand(*packet);
        benchmark::DoNotOptimize(command->params.size());
    }
    // Throughput counts the packet's bytes once per iteration.
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_AssembleAndSplitCommand10MB)->Unit(benchmark::kMillisecond);

void BM_CompressedParameterBlock10MB(benchmark::State& state)
{
    QByteArray plain;
    int i = 0;
    while (plain.size() < 10 * 1024 * 1024) {
        plain += "Zeile ";
        plain += QByteArray::number(i++);
        plain += " mit etwas Text;";
    }
    // qCompress puts a 4-byte length in front of its data, and mid(4) drops it before Base64;
    // "*ZQCOMP*" marks the block as compressed. Only the decoding is timed.
    const QString block = u"*ZQCOMP*"_s + ZQBase64_EncodeBytes(qCompress(plain).mid(4));
    for (auto _ : state)
        benchmark::DoNotOptimize(wire::DecodeParameterBlock(block).size());
    // Throughput counts the decompressed bytes, not the length of the encoded block.
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(BM_CompressedParameterBlock10MB)->Unit(benchmark::kMillisecond);

void BM_Base64Encode64MB(benchmark::State& state)
{
    const QByteArray data(64 * 1024 * 1024, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(ZQBase64_EncodeBytes(data).size());
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Base64Encode64MB)->Unit(benchmark::kMillisecond);

// The upload source's path: 1 KiB blocks framed into batches of 256 KiB.
void BM_UploadMessages64MB(benchmark::State& state)
{
    // 64 * 1024 blocks of 1 KiB make 64 MiB per iteration. The batch is emptied whenever it
    // reaches 256 KiB, so it never grows much past that.
    const QByteArray block(1024, 'x');
    QByteArray batch;
    for (auto _ : state) {
        for (int i = 0; i < 64 * 1024; ++i) {
            wire::AppendUploadDataMessage(batch, block);
            if (batch.size() >= 256 * 1024)
                batch.resize(0);
        }
        benchmark::DoNotOptimize(batch.size());
    }
    state.SetBytesProcessed(state.iterations() * 64 * 1024 * block.size());
}
BENCHMARK(BM_UploadMessages64MB)->Unit(benchmark::kMillisecond);

void BM_Base64Decode64MB(benchmark::State& state)
{
    // Throughput counts the encoded input, about 4/3 of 64 MiB.
    const QByteArray encoded = QByteArray(64 * 1024 * 1024, 'x').toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZQBase64_DecodeBytes(encoded).size());
    state.SetBytesProcessed(state.iterations() * encoded.size());
}
BENCHMARK(BM_Base64Decode64MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
