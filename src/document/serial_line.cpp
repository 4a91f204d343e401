#include "document/serial_line.h"

namespace tovik {

SerialLine::~SerialLine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SerialLine::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // The thread starts with the first job, so an unused line costs nothing.
        if (!worker_.joinable()) worker_ = std::thread([this] { drain(); });
    }
    wake_.notify_one();
}

void SerialLine::drain() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();  // packaged_task keeps a thrown error in its future
    }
}

}  // namespace tovik
