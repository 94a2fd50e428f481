#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One user event for the server: a click, a changed value, a function key. Numbered by
// the queue before it may be sent.
struct CObj_OC_Event {
    qint32 Idx = 0;  // queue number
    qint32 Lfd = 0;  // position in the queue, 1 to 5; -1 marks a reset queue
    QString Kennung; // Idx "_" Lfd, empty while not numbered
    // Weak: the control may be gone before the event's turn comes.
    QPointer<QObject> Ctrl;
    QString Daten; // the event text
};

// The queue that keeps the user's events in order: numbers them, at most five per
// queue, lets exactly one be sent at a time in their order, and drops the waiting ones
// when it is reset. Pure state; the object controller drives it on the main thread.
class ZQOCQueue {
public:
    static constexpr int MaxProQueue = 5;
    // From this position on the user is told that events pile up.
    static constexpr int HinweisAb = 4;
    static constexpr int MaxIdx = 100000;

    // Log lines of the queue (category "OC").
    using LogSink = std::function<void(const QString& text)>;
    explicit ZQOCQueue(LogSink log = {});

    struct Eingang {
        bool accepted = false;
        // The event piles up behind others: show the hint and take the focus away.
        bool hinweis = false;
    };
    // Numbers e or refuses it. ctrlValid: e's control is live and belongs to the active
    // window; who names it: "name (class)" for the log.
    Eingang GetNewOC(CObj_OC_Event& e, bool ending, bool ctrlValid, const QString& who);
    // m not empty: make e the active event when it is the next in line. m empty: e is
    // finished (always false).
    bool SetProcOC(const CObj_OC_Event& e, const CObj_OC_Event& m);
    CObj_OC_Event GetLastOC() const { return FLast; }
    const CObj_OC_Event& AktOC() const { return FAkt; }
    // Drops everything waiting; new events are refused until the old ones finished.
    void ResetQueue();

    qint32 Idx() const { return FIdx; }
    int Count() const { return FCount; }
    int Lfd() const { return FLfd; }
    bool IsReset() const { return FLast.Lfd == -1; }

private:
    void log(const QString& text) const;
    QString prefix() const;

    LogSink FLog;
    qint32 FIdx = 0;
    int FCount = 0;
    int FLfd = 0;
    CObj_OC_Event FLast;
    CObj_OC_Event FAkt;
};
