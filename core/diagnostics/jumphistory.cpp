/*
 * Keeps, per thread, a stack of the operation names it is inside plus a short history of enter,
 * leave and info lines, and a global history mixing all threads. Every entry point takes the one
 * mutex of a never-destroyed JumpState. Each thread's stack is created on its first call, owned by
 * JumpState's list and reached through a thread-local pointer. ZQJumpScope pairs ZQJumpH_Enter
 * with ZQJumpH_Leave, and the dumps read the same state for crash reports.
 */
#include "core/diagnostics/jumphistory.h"

#include "core/diagnostics/debugtext.h"
#include "core/threading/projectlock.h"
#include "core/threading/threads.h"

#include <QStringList>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stack slots per thread. Names are stored only for levels 1 to 98; deeper enters just raise
// cur_level.
constexpr int kLevels = 100;
constexpr int kRecordedBelow = 99; // levels from here on are counted, not recorded
// The global history keeps the newest 41 lines, and each thread history keeps the newest 21.
constexpr int kGlobalHistory = 41;
constexpr int kThreadHistory = 21;

struct ZQJumpStack {
    std::uint64_t thread_id = 0;
    QString thread_id_txt;
    int cur_level = 0;
    std::array<QString, kLevels> proc_per_level;
    std::array<QString, kLevels> procinfo_per_level;
    QStringList JHistory;
};

struct JumpState {
    ZQMutex lock;
    // Stacks are only ever added, one per thread that used the history. Each unique_ptr keeps its
    // stack in place when the vector grows, so the thread-local pointers stay valid.
    std::vector<std::unique_ptr<ZQJumpStack>> stacks;
    QStringList global;
    // Line number shared by all threads; it runs from 1 to 999 and then starts again at 1.
    int counter = 0;
};

JumpState& state()
{
    // Never destroyed: threads may still enter and leave while the process exits.
    static JumpState* s = new JumpState;
    return *s;
}

thread_local ZQJumpStack* tlsStack = nullptr;

ZQJumpStack* stackOfThisThread(JumpState& s)
{
    if (!tlsStack) {
        auto stack = std::make_unique<ZQJumpStack>();
        stack->thread_id = ZQTask_ThreadID();
        stack->thread_id_txt = ZQTask_ThreadIDText(stack->thread_id);
        // Level 0 is named "**", so the first enter reads "** >> name".
        stack->proc_per_level[0] = u"**"_s;
        tlsStack = stack.get();
        s.stacks.push_back(std::move(stack));
    }
    return tlsStack;
}

QString buildLine(JumpState& s, const ZQJumpStack* stack, const QString& text, bool newNumber)
{
    if (newNumber) {
        s.counter += 1;
        if (s.counter >= 1000)
            s.counter = 1;
    }
    // The level is padded to two places and the number to three, e.g. "J  7-L 3-M*" followed by
    // the thread id text.
    const QString level = stack ? QString::number(stack->cur_level).rightJustified(2, u' ') : u"**"_s;
    const QString who = ZQTask_IsMainThread() ? u"M*"_s : u"T*"_s;
    return u"J"_s + QString::number(s.counter).rightJustified(3, u' ') + u"-L"_s + level + u"-"_s + who +
           (stack ? stack->thread_id_txt : ZQTask_ThreadIDText(ZQTask_ThreadID())) + u" : "_s + text;
}

void appendHistory(JumpState& s, ZQJumpStack* stack, const QString& text)
{
    const QString line = buildLine(s, stack, text, true);
    if (s.global.size() > kGlobalHistory - 1)
        s.global.removeFirst();
    s.global.append(line);
    // A worker thread back at level 0 drops its older lines and keeps just this one; the main
    // thread keeps its history.
    if (!ZQTask_IsMainThread() && stack->cur_level == 0)
        stack->JHistory.clear();
    if (stack->JHistory.size() > kThreadHistory - 1)
        stack->JHistory.removeFirst();
    stack->JHistory.append(line);
}

QString dumpList(const QString& id, const QString& title, const QStringList& lines)
{
    QString out = u"*** "_s + title + u" ("_s + id + u") ***\r\n"_s;
    for (const QString& line : lines)
        out += line + u"\r\n"_s;
    return out;
}

QString dumpStack(const ZQJumpStack& stack, bool withStack, bool withHistory)
{
    QString out;
    if (withStack) {
        out += u"*** Stack-Liste ("_s + stack.thread_id_txt + u") ***\r\n"_s;
        // Levels past the slot arrays are counted but not listed.
        const int top = std::min(stack.cur_level, kLevels - 1);
        for (int level = 0; level <= top; ++level)
            out += u"Level "_s + QString::number(level).rightJustified(2, u' ') + u": "_s +
                   stack.proc_per_level[level] + stack.procinfo_per_level[level] + u"\r\n"_s;
    }
    if (withHistory)
        out += dumpList(stack.thread_id_txt, u"Jump-Historie"_s, stack.JHistory);
    return out;
}

QString dumpLocked(JumpState& s, QString id, bool withStack, bool withHistory)
{
    if (!withStack && !withHistory)
        return {};
    if (id.isEmpty())
        id = u"GLOBAL"_s;
    if (id == u"GLOBAL"_s)
        return withHistory ? dumpList(id, u"Jump-Historie"_s, s.global) : QString();
    // A thread id can come back after its thread ended: the newest stack is the live one.
    for (auto it = s.stacks.rbegin(); it != s.stacks.rend(); ++it)
        if ((*it)->thread_id_txt == id)
            return dumpStack(**it, withStack, withHistory);
    // An id that matches no stack gives an empty dump.
    return {};
}

} // namespace

void ZQJumpH_Enter(const QString& name, bool noHistory)
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    ZQJumpStack* stack = stackOfThisThread(s);
    stack->cur_level += 1;
    QString line;
    const int level = stack->cur_level;
    // Deeper levels keep no name and produce an empty history line.
    if (level < kRecordedBelow) {
        stack->proc_per_level[level] = name;
        stack->procinfo_per_level[level].clear();
        line = stack->proc_per_level[level - 1] + u" >> "_s + name;
    }
    if (!noHistory)
        appendHistory(s, stack, line);
}

void ZQJumpH_Leave(const QString& name, bool noHistory)
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    ZQJumpStack* stack = stackOfThisThread(s);
    QString line;
    // Pops levels until the popped name starts with `name`; an empty name pops exactly one.
    // Example: with stack A, B, C, Leave("B") pops C and then B, giving "A << B !! B << C". At
    // level 0 the line gets the "!!! " prefix and the loop stops.
    for (;;) {
        if (stack->cur_level == 0) {
            line = u"!!! "_s + line;
            break;
        }
        stack->cur_level -= 1;
        const int level = stack->cur_level;
        if (!line.isEmpty())
            line = u" !! "_s + line;
        if (level < kRecordedBelow)
            line = stack->proc_per_level[level] + u" << "_s + stack->proc_per_level[level + 1] + line;
        const bool found =
            name.isEmpty() || (level < kRecordedBelow && stack->proc_per_level[level + 1].startsWith(name));
        if (level < kRecordedBelow) {
            stack->proc_per_level[level + 1].clear();
            stack->procinfo_per_level[level + 1].clear();
        }
        if (found)
            break;
    }
    if (!noHistory)
        appendHistory(s, stack, line);
}

void ZQJumpH_Info(const QString& text)
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    ZQJumpStack* stack = stackOfThisThread(s);
    // Beyond the last slot the info is left off the stack but still reaches the history.
    if (stack->cur_level <= kRecordedBelow)
        stack->procinfo_per_level[stack->cur_level] += u" | "_s + text;
    // An empty history gets a new line under the current number without advancing it. Otherwise
    // the info extends the newest line.
    if (stack->JHistory.isEmpty())
        stack->JHistory.append(buildLine(s, stack, u"   ***   "_s + text, false));
    else
        stack->JHistory.last() += u"   ***   "_s + text;
}

void ZQJumpH_InfoObj(const QString& name, const void* object)
{
    ZQJumpH_Info(ZQDebug_ObjText(name, object));
}

int ZQJumpH_Level()
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    return stackOfThisThread(s)->cur_level;
}

QString ZQJumpH_DumpThread(const QString& threadIdText, bool withStack, bool withHistory)
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    return dumpLocked(s, threadIdText, withStack, withHistory);
}

QString ZQJumpH_DumpAll()
{
    JumpState& s = state();
    std::lock_guard lock(s.lock);
    QString out = u"****** DUMP ALL ******\r\n -> MainThread-ID: "_s + ZQTask_ThreadIDText(ZQTask_MainThreadID()) +
                  u"\r\n\r\n"_s + dumpLocked(s, u"GLOBAL"_s, true, true) + u"\r\n"_s;
    // Only threads currently inside an operation are listed, so stacks left at level 0 are
    // skipped.
    for (const auto& stack : s.stacks)
        if (stack->cur_level > 0)
            out += dumpStack(*stack, true, true) + u"\r\n"_s;
    return out;
}

ZQJumpScope::ZQJumpScope(QString name, bool noHistory) : FName(std::move(name)), FLeaveNoHistory(noHistory)
{
    ZQJumpH_Enter(FName, noHistory);
}

ZQJumpScope::~ZQJumpScope()
{
    ZQJumpH_Leave(FName, FLeaveNoHistory);
}
