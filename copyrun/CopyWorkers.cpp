#include "CopyWorkers.h"

#include "TargetLanes.h"

#include <algorithm>
#include <exception>
#include <system_error>

CopyWorkers::CopyWorkers(int count) : m_count(std::max(count, 1)) {}

CopyWorkers::~CopyWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int CopyWorkers::defaultCount() {
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
}

void CopyWorkers::post(std::function<void()> work) {
    std::unique_lock lock(m_mutex);
    m_queue.push_back(std::move(work));
    if (static_cast<int>(m_queue.size()) > m_idle && static_cast<int>(m_threads.size()) < m_count) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // No thread to be had: with none at all, the work runs here.
            if (m_threads.empty()) {
                std::function<void()> now = std::move(m_queue.back());
                m_queue.pop_back();
                lock.unlock();
                now();
                return;
            }
        }
    }
    m_wake.notify_one();
}

void CopyWorkers::serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        --m_idle;
        if (m_queue.empty())
            return; // stopping
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        lock.lock();
    }
}

namespace {

// One source's pass over its targets, shared by the lanes and the thread that waits on them.
struct Pass {
    explicit Pass(int targets)
        : done(static_cast<size_t>(targets)), events(static_cast<size_t>(targets)),
          // A list of failures to raise later, not one thrown here.
          errors(static_cast<size_t>(targets)) {} // NOLINT(bugprone-throw-keyword-missing)
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> done, events;
    std::vector<std::exception_ptr> errors;
    int lanesLeft = 0;

    // Called with the lock held: the waiting thread may return, and the pass
    // end, as soon as the lock is free.
    void finish(int j, bool runEvents, std::exception_ptr error) {
        const auto at = static_cast<size_t>(j);
        done[at] = 1;
        events[at] = runEvents;
        errors[at] = std::move(error);
        changed.notify_all();
    }
};

} // namespace

void CopyToTargets(CopyWorkers* workers, const QString& source, const QStringList& targets,
                   const std::function<bool(int j)>& toTarget, const std::function<void()>& afterTarget) {
    const int m = static_cast<int>(targets.size());
    const std::vector<std::vector<int>> lanes = workers && m > 1
                                                    ? PlanTargetLanes(source, targets, workers->count())
                                                    : std::vector<std::vector<int>>{};
    if (lanes.size() < 2) {
        for (int j = 0; j < m; ++j)
            if (toTarget(j))
                afterTarget();
        return;
    }

    Pass pass(m);
    std::unique_lock lock(pass.mutex, std::defer_lock);
    // However this ends, the lanes use the pass and toTarget until they are done.
    struct WaitForLanes {
        Pass& pass;
        std::unique_lock<std::mutex>& lock;
        ~WaitForLanes() {
            if (!lock.owns_lock())
                lock.lock();
            pass.changed.wait(lock, [this] { return pass.lanesLeft == 0; });
        }
    } waitForLanes{pass, lock};

    for (const std::vector<int>& lane : lanes) {
        {
            std::lock_guard held(pass.mutex);
            ++pass.lanesLeft;
        }
        auto runLane = [&pass, &toTarget, lane] {
            for (size_t at = 0; at < lane.size(); ++at) {
                bool runEvents = false;
                std::exception_ptr error;
                try {
                    runEvents = toTarget(lane[at]);
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard held(pass.mutex);
                pass.finish(lane[at], runEvents, error);
                if (error) {
                    // As in turn: nothing after a target that threw runs in its lane.
                    for (size_t rest = at + 1; rest < lane.size(); ++rest)
                        pass.finish(lane[rest], false, error);
                    break;
                }
            }
            std::lock_guard held(pass.mutex);
            --pass.lanesLeft;
            pass.changed.notify_all();
        };
        try {
            workers->post(std::move(runLane));
        } catch (...) {
            std::lock_guard held(pass.mutex);
            --pass.lanesLeft;
            throw;
        }
    }

    lock.lock();
    for (int j = 0; j < m; ++j) {
        const auto at = static_cast<size_t>(j);
        pass.changed.wait(lock, [&] { return pass.done[at] != 0; });
        if (pass.errors[at])
            std::rethrow_exception(pass.errors[at]); // once every lane has ended
        if (pass.events[at]) {
            lock.unlock();
            afterTarget();
            lock.lock();
        }
    }
}
