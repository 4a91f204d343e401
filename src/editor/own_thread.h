#pragma once
// A pool of one thread kept for one kind of work (`Tag`), so that work runs
// in order and never waits behind the long jobs of the work pool.
#include <QThreadPool>

namespace tovik {

template <class Tag>
QThreadPool& ownThread() {
    struct One : QThreadPool {
        One() { setMaxThreadCount(1); }
    };
    static One pool;
    return pool;
}

}  // namespace tovik
