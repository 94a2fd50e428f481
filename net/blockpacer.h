#pragma once

#include <QString>

#include <optional>

// The size of the next block of a message on the line. Judged once the first progress
// threshold has passed and then at most once a progress interval: a write the line took
// quickly raises the block by a step up to the ceiling and starts a new interval; a slow
// one lowers the block by a step and the ceiling with it. After a few raises under a
// lowered ceiling the ceiling goes back to the largest block.
class CZQBlockPacer {
public:
    static constexpr int FirstBlock = 1024;
    static constexpr int BlockStep = 10240;
    static constexpr int SmallestBlock = 1024;
    static constexpr int LargestBlock = 204800;
    // Seconds: a write that took this long or longer was slow.
    static constexpr double SlowWrite = 0.1;
    static constexpr int RaisesBeforeCeilingRestored = 3;
    static constexpr double ProgressInterval = 1.0;

    struct Judgement {
        // Characters a second over the interval.
        qint64 rate = 0;
        // The log line of the change ("Block-Upgrade: …" or "Block-Downgrade: …").
        QString log;
    };

    // now and threshold in seconds: the interval starts now, the first judgement comes
    // after threshold.
    CZQBlockPacer(double now, double threshold);

    int Block() const { return FBlock; }
    // chars more went to the line (or into the batch going there).
    void Count(qint64 chars) { FSum += chars; }
    // A write that took seconds ended at now: none while the interval runs, else the
    // rate and the block's change. Every later judgement waits a progress interval.
    std::optional<Judgement> Written(double seconds, double now);

private:
    int FBlock = FirstBlock;
    int FCeiling = LargestBlock;
    int FRaises = 0;
    double FStart = 0;
    qint64 FSum = 0;
    bool FDue = false;
    double FThreshold = 0;
};
