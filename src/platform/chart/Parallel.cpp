// Work shared out over the processor's cores (see Parallel.h).

#include "platform/chart/Parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace velmora::chart {

namespace {

// One job's items and how far they are. Pool threads hold it until they
// run: one that starts after the job is done finds no item left and touches
// nothing else.
struct Job {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* work = nullptr;  // used only while items are left
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex guard;
    std::condition_variable finished;
    std::exception_ptr failure;

    void run()
    {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                (*work)(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(guard);
                if (!failure)
                    failure = std::current_exception();
            }
            if (++done == count) {
                const std::lock_guard<std::mutex> lock(guard);
                finished.notify_all();
            }
        }
    }
};

} // namespace

void runSideBySide(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count == 0)
        return;
    auto job = std::make_shared<Job>();
    job->count = count;
    job->work = &work;
    QThreadPool* pool = QThreadPool::globalInstance();
    const std::size_t helpers = std::min(count - 1, std::size_t(std::max(0, pool->maxThreadCount() - 1)));
    for (std::size_t k = 0; k < helpers; ++k)
        pool->start([job] { job->run(); });
    job->run();
    std::unique_lock<std::mutex> lock(job->guard);
    job->finished.wait(lock, [&] { return job->done == count; });
    if (job->failure)
        std::rethrow_exception(job->failure);
}

} // namespace velmora::chart
