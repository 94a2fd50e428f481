/*
 * Drives the click-event queue through scripted steps: new event, make active, finish, and reset.
 * After each step it checks acceptance, the hint flag and the assigned number, and at the end the
 * queue count and the last finished event. Events are numbered "queue_position": a queue accepts
 * five; the fourth and fifth bring the hint, and the sixth is refused. Once a queue drains, the
 * next event starts a new queue number, and this number wraps back to 1 after MaxIdx. Separate
 * tests cover refusal while the program ends and the exact log lines the queue writes.
 */
#include "ui/model/ocqueue.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One step against the queue, on the events numbered so far (by their order of
// arrival, from 0).
struct Step {
    // The kind of step; the other fields apply only to the kinds named in their comments.
    enum Op { Neu, Aktiv, Fertig, Reset } op;
    int event = -1;         // Aktiv, Fertig: which event
    bool result = false;    // Neu: accepted; Aktiv: made active
    bool hinweis = false;   // Neu: the hint is due
    QString kennung = {};   // Neu: the number it got
    bool valid = true;      // Neu: its control belongs to the active window
    QString daten = u"x"_s; // Neu
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
    int count;   // events numbered and not finished at the end
    int lastLfd; // of the last finished event
};

// Runs a Sequence against one queue. The queue's log callback appends to FLog, and every Neu step
// keeps its event in FEvents, refused ones included. So Aktiv and Fertig steps address events by
// index of arrival, not by accepted count.
class QueueRun {
public:
    QueueRun() : FQueue([this](const QString& line) { FLog.append(line); }) {}

    void Run(const Sequence& s)
    {
        int i = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE("step " + std::to_string(i++));
            switch (step.op) {
            case Step::Neu: {
                CObj_OC_Event e;
                e.Daten = step.daten;
                // The second argument false means the program is not ending. The third says
                // whether the control belongs to the active window. The last text is the one that
                // appears in the log lines.
                const ZQOCQueue::Eingang in = FQueue.GetNewOC(e, false, step.valid, u"W1_b1 (ZQ_Button)"_s);
                EXPECT_EQ(in.accepted, step.result);
                EXPECT_EQ(in.hinweis, step.hinweis);
                EXPECT_EQ(e.Kennung, step.kennung);
                FEvents.push_back(e);
                break;
            }
            case Step::Aktiv:
                // Passing the event as both arguments asks for it to become active. The sequences
                // show that only the oldest unfinished event succeeds.
                EXPECT_EQ(FQueue.SetProcOC(FEvents.at(size_t(step.event)), FEvents.at(size_t(step.event))),
                          step.result);
                break;
            case Step::Fertig:
                // Passing an empty event as the second argument finishes the first one, and this
                // call is expected to return false every time.
                EXPECT_FALSE(FQueue.SetProcOC(FEvents.at(size_t(step.event)), CObj_OC_Event()));
                break;
            case Step::Reset:
                FQueue.ResetQueue();
                break;
            }
        }
        EXPECT_EQ(FQueue.Count(), s.count);
        EXPECT_EQ(FQueue.GetLastOC().Lfd, s.lastLfd);
    }

    ZQOCQueue FQueue;
    QStringList FLog;
    std::vector<CObj_OC_Event> FEvents;
};

Step neu(bool accepted, const QString& kennung = {}, bool hinweis = false)
{
    // Builds a Neu step; valid stays true and daten stays "x", so only a refusal the queue itself
    // decides is tested.
    return {Step::Neu, -1, accepted, hinweis, kennung};
}

TEST(OCQueue, SequencesOfNewActiveFinishedAndReset)
{
    // In the reset sequence, events 1_1 to 1_3 exist and 1_1 is active. After the reset, 1_2 may
    // not become active, and new events are refused until all three are finished. Only then does
    // 2_1 open a new queue. In the dropped-event sequence, finishing 1_1 before it was active
    // blocks 1_2 until a reset.
    const Sequence sequences[] = {
        {"six quick clicks: five numbered, the fourth and fifth bring the hint",
         {neu(true, u"1_1"_s), neu(true, u"1_2"_s), neu(true, u"1_3"_s), neu(true, u"1_4"_s, true),
          neu(true, u"1_5"_s, true), neu(false)},
         5,
         0},
        {"events are sent in their order, whichever task asks first",
         {neu(true, u"1_1"_s),
          neu(true, u"1_2"_s),
          {Step::Aktiv, 1, false},
          {Step::Aktiv, 0, true},
          {Step::Aktiv, 1, false},
          {Step::Fertig, 0},
          {Step::Aktiv, 1, true},
          {Step::Fertig, 1}},
         0,
         2},
        {"a drained queue starts anew with the next number",
         {neu(true, u"1_1"_s), {Step::Aktiv, 0, true}, {Step::Fertig, 0}, neu(true, u"2_1"_s)},
         1,
         0},
        {"a reset drops the waiting and refuses new ones until the old ones ended",
         {neu(true, u"1_1"_s),
          neu(true, u"1_2"_s),
          neu(true, u"1_3"_s),
          {Step::Aktiv, 0, true},
          {Step::Reset},
          {Step::Aktiv, 1, false},
          neu(false),
          {Step::Fertig, 0},
          {Step::Fertig, 1},
          neu(false),
          {Step::Fertig, 2},
          neu(true, u"2_1"_s)},
         1,
         0},
        {"an event dropped before its turn holds the later ones back until a reset",
         {neu(true, u"1_1"_s),
          neu(true, u"1_2"_s),
          {Step::Fertig, 0},
          {Step::Aktiv, 1, false},
          {Step::Reset},
          {Step::Fertig, 1},
          neu(true, u"2_1"_s)},
         1,
         0},
        {"the very first event dropped unsent still counts out",
         {neu(true, u"1_1"_s), {Step::Reset}, {Step::Fertig, 0}, neu(true, u"2_1"_s)},
         1,
         0},
        {"a control outside the active window and an empty text are refused",
         {{Step::Neu, -1, false, false, {}, false},
          {Step::Neu, -1, false, false, {}, true, QString()},
          neu(true, u"1_1"_s)},
         1,
         0},
        {"the hint counts in the queue, not in all time",
         {neu(true, u"1_1"_s),
          neu(true, u"1_2"_s),
          neu(true, u"1_3"_s),
          {Step::Aktiv, 0, true},
          {Step::Fertig, 0},
          {Step::Aktiv, 1, true},
          {Step::Fertig, 1},
          {Step::Aktiv, 2, true},
          {Step::Fertig, 2},
          neu(true, u"2_1"_s),
          neu(true, u"2_2"_s),
          neu(true, u"2_3"_s)},
         3,
         0},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        QueueRun run;
        run.Run(s);
    }
}

TEST(OCQueue, TheQueueNumberWrapsAfterTheLargest)
{
    QueueRun run;
    // Each event is accepted and finished at once without being made active. That drains the
    // queue, so every iteration uses up one queue number.
    for (int i = 0; i < ZQOCQueue::MaxIdx; ++i) {
        CObj_OC_Event e;
        e.Daten = u"x"_s;
        ASSERT_TRUE(run.FQueue.GetNewOC(e, false, true, {}).accepted);
        run.FQueue.SetProcOC(e, CObj_OC_Event());
    }
    EXPECT_EQ(run.FQueue.Idx(), ZQOCQueue::MaxIdx);
    CObj_OC_Event e;
    e.Daten = u"x"_s;
    ASSERT_TRUE(run.FQueue.GetNewOC(e, false, true, {}).accepted);
    EXPECT_EQ(e.Kennung, u"1_1"_s);
}

TEST(OCQueue, EndingProgramRefusesWithoutNumbering)
{
    QueueRun run;
    CObj_OC_Event e;
    e.Daten = u"x"_s;
    e.Kennung = u"9_9"_s;
    // With the second argument true, the event is refused, its preset number is cleared and
    // nothing is counted.
    EXPECT_FALSE(run.FQueue.GetNewOC(e, true, true, {}).accepted);
    EXPECT_TRUE(e.Kennung.isEmpty());
    EXPECT_EQ(run.FQueue.Count(), 0);
}

TEST(OCQueue, LogLinesTellWhatHappened)
{
    QueueRun run;
    // Event indices count the refused empty one too: 0 is 1_1, 1 is refused, and 2 to 6 are 2_1 to
    // 2_5. So Fertig 6 finishes 2_5, which the last log line names.
    run.Run({"log",
             {neu(true, u"1_1"_s),
              {Step::Neu, -1, false, false, {}, true, QString()},
              {Step::Aktiv, 0, true},
              {Step::Fertig, 0},
              neu(true, u"2_1"_s),
              neu(true, u"2_2"_s),
              neu(true, u"2_3"_s),
              neu(true, u"2_4"_s, true),
              neu(true, u"2_5"_s, true),
              neu(false),
              {Step::Reset},
              neu(false),
              {Step::Fertig, 6}},
             4,
             -1});
    const QStringList expected{
        u"*** NEW_OC_QUEUE: 1 ***"_s,
        u"OCQ(1) - Eingang  (L:1 C:1): W1_b1 (ZQ_Button)"_s,
        u"!!! Keine OC-Daten übergeben - W1_b1 (ZQ_Button)"_s,
        u"OCQ(1)++++ ACTIVE 1_1"_s,
        u"OCQ(1)---- ACTIVE 1_1"_s,
        u"*** NEW_OC_QUEUE: 2 ***"_s,
        u"OCQ(2) - Eingang  (L:1 C:1): W1_b1 (ZQ_Button)"_s,
        u"OCQ(2) - Eingang  (L:2 C:2): W1_b1 (ZQ_Button)"_s,
        u"OCQ(2) - Eingang  (L:3 C:3): W1_b1 (ZQ_Button)"_s,
        u"OCQ(2) - Eingang  (L:4 C:4): W1_b1 (ZQ_Button)"_s,
        u"OCQ(2) - Eingang  (L:5 C:5): W1_b1 (ZQ_Button)"_s,
        u"OCQ(2) - IGNORE (zu viele OCs): W1_b1 (ZQ_Button)"_s,
        u"*** RESET_OC_QUEUE: 2 ***"_s,
        u"*** NO! OC_Queue have to reset first! C:5 A:1_1 ***"_s,
        u"--- QUEUERESET 2_5 ***"_s,
    };
    EXPECT_EQ(run.FLog, expected);
}

} // namespace
