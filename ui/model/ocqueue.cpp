/*
 * Numbers user events for the server and lets them be processed one at a time. GetNewOC stamps
 * each event with the queue number and its position. SetProcOC with a non-empty m makes the next
 * in line active, and with an empty m finishes one. ResetQueue marks the queue so that new events
 * are refused until every outstanding one has finished. FCount, FLfd, FLast and FAkt carry that
 * state between calls.
 */
#include "ui/model/ocqueue.h"

using namespace Qt::Literals::StringLiterals;

ZQOCQueue::ZQOCQueue(LogSink log) : FLog(std::move(log)) {}

void ZQOCQueue::log(const QString& text) const
{
    if (FLog)
        FLog(text);
}

QString ZQOCQueue::prefix() const
{
    return u"OCQ("_s + QString::number(FIdx) + u")"_s;
}

ZQOCQueue::Eingang ZQOCQueue::GetNewOC(CObj_OC_Event& e, bool ending, bool ctrlValid, const QString& who)
{
    // The number is cleared first, so a refused event always leaves with Idx 0 and an empty
    // Kennung.
    e.Idx = 0;
    e.Lfd = 0;
    e.Kennung.clear();
    if (ending || !ctrlValid)
        return {};
    if (e.Daten.isEmpty()) {
        log(u"!!! Keine OC-Daten übergeben - "_s + who);
        return {};
    }
    if (FCount == 0) {
        // A new queue begins only when nothing is outstanding; its number wraps from 100000 back
        // to 1. Clearing FLast also lifts a reset mark.
        FIdx = FIdx >= MaxIdx ? 1 : FIdx + 1;
        FLfd = 0;
        FLast = CObj_OC_Event();
        log(u"*** NEW_OC_QUEUE: "_s + QString::number(FIdx) + u" ***"_s);
    }
    // Still marked as reset here means events from the reset queue are outstanding, since a zero
    // count has just cleared FLast.
    if (FLast.Lfd == -1) {
        log(u"*** NO! OC_Queue have to reset first! C:"_s + QString::number(FCount) + u" A:"_s + FAkt.Kennung +
            u" ***"_s);
        return {};
    }
    // Positions are never given back within a queue: the sixth event is refused even if earlier
    // ones have finished, until the count reaches zero.
    if (FLfd + 1 > MaxProQueue) {
        log(prefix() + u" - IGNORE (zu viele OCs): "_s + who);
        return {};
    }
    ++FLfd;
    ++FCount;
    e.Idx = FIdx;
    e.Lfd = FLfd;
    e.Kennung = QString::number(e.Idx) + u'_' + QString::number(e.Lfd);
    log(prefix() + u" - Eingang  (L:"_s + QString::number(e.Lfd) + u" C:"_s + QString::number(FCount) + u"): "_s + who);
    // The hint is set for positions 4 and 5.
    return {true, e.Lfd >= HinweisAb};
}

bool ZQOCQueue::SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m)
{
    if (!m.Kennung.isEmpty()) {
        // Next in line is one past the last finished event: with FLast.Lfd 2, only Lfd 3 may
        // become active.
        if (e.Kennung.isEmpty() || FLast.Lfd + 1 != e.Lfd)
            return false;
        FAkt = e;
        log(prefix() + u"++++ ACTIVE "_s + e.Kennung);
        return true;
    }
    // Finishing never fails: an event that never became active (its control went, or
    // the queue was reset first) must still count out, or the queue would stay reset
    // for good.
    if (FCount > 0)
        --FCount;
    if (FLast.Lfd == -1) {
        log(u"--- QUEUERESET "_s + e.Kennung + u" ***"_s);
    } else if (!e.Kennung.isEmpty() && e.Kennung == FAkt.Kennung) {
        FLast = e;
        FLast.Ctrl = nullptr;
        FLast.Daten.clear();
        log(prefix() + u"---- ACTIVE "_s + e.Kennung);
    }
    return false;
}

void ZQOCQueue::ResetQueue()
{
    log(u"*** RESET_OC_QUEUE: "_s + QString::number(FIdx) + u" ***"_s);
    FLast = CObj_OC_Event();
    FLast.Lfd = -1;
}
