#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads for copy work, so a run's memory and open files stay
// bounded however many targets it has. Threads start as work arrives, up to
// the set's size, and end with the set. Work runs in the order it was handed in.
class CopyWorkers {
public:
    explicit CopyWorkers(int count = defaultCount());
    ~CopyWorkers();
    CopyWorkers(const CopyWorkers&) = delete;
    CopyWorkers& operator=(const CopyWorkers&) = delete;

    // One per core, at least two and at most eight.
    static int defaultCount();
    // How many threads it runs at most.
    int count() const { return m_count; }

    // The work must not throw.
    void post(std::function<void()> work);

private:
    void serve();

    const int m_count;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stop = false;
};

// Copies one source to each of its targets. toTarget(j) does the whole step
// for target j and says whether pending events run after it; afterTarget then
// runs them, on this thread, once target j is done and in target order.
//
// With workers, targets whose work cannot see each other's run at once on
// them; targets that might (see PlanTargetLanes) run one after the other in
// list order. Without workers, or when no two targets may run at once, every
// target runs here in list order. Returns once every target is done; a target
// that threw does not stop the others, and its exception is raised here when
// its turn comes.
void CopyToTargets(CopyWorkers* workers, const QString& source, const QStringList& targets,
                   const std::function<bool(int j)>& toTarget, const std::function<void()>& afterTarget);
