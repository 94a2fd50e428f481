/*
 * Paces outgoing blocks: Count adds up the characters sent, and Written divides that sum by the
 * seconds since the interval began to report a rate and step the block size up or down.
 */
#include "net/blockpacer.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

CZQBlockPacer::CZQBlockPacer(double now, double threshold) : FStart(now), FThreshold(threshold) {}

std::optional<CZQBlockPacer::Judgement> CZQBlockPacer::Written(double seconds, double now)
{
    const double elapsed = now - FStart;
    if (elapsed >= FThreshold)
        FDue = true;
    if (!FDue || elapsed <= 0)
        return std::nullopt;
    Judgement judgement;
    // Example: 20480 characters over 2.0 seconds give a rate of 10240.
    judgement.rate = static_cast<qint64>(std::nearbyint(static_cast<double>(FSum) / elapsed));
    if (seconds < SlowWrite) {
        // Raises are counted only while a downgrade holds the ceiling below the largest block.
        if (FCeiling < LargestBlock)
            ++FRaises;
        FBlock = std::min(FBlock + BlockStep, FCeiling);
        judgement.log = u"Block-Upgrade: "_s + QString::number(FBlock) + u" (max:"_s + QString::number(FCeiling) +
                        u" - Try: "_s + QString::number(FRaises) + u")"_s;
        FStart = now;
        FSum = 0;
        FDue = false;
        if (FRaises >= RaisesBeforeCeilingRestored) {
            FCeiling = LargestBlock;
            FRaises = 0;
        }
    } else {
        FRaises = 0;
        FBlock = std::max(FBlock - BlockStep, SmallestBlock);
        judgement.log =
            u"Block-Downgrade: "_s + QString::number(FBlock) + u" (max:"_s + QString::number(FCeiling) + u")"_s;
        // The ceiling follows the block down, so later raises stop at this size until the ceiling
        // is restored.
        FCeiling = FBlock;
    }
    FThreshold = ProgressInterval;
    return judgement;
}
