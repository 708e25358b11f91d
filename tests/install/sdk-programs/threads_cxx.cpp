// The C++ library's threads, as a program uses them: each line what
// glibc's build of the same source prints.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 4;
constexpr int rounds = 100000;

// Gives each thread its own copy of f and its index from 0, and returns only once all are joined,
// so f may capture the caller's locals by reference and the caller may read them afterwards
// without a lock.
template <typename F> void in_threads(F f)
{
    std::vector<std::thread> all;
    for (int i = 0; i < threads; i++) {
        all.emplace_back(f, i);
    }
    for (auto &t : all) {
        t.join();
    }
}

void counted()
{
    std::mutex mutex;
    long total = 0;
    std::atomic<int> small{0};
    // Starting above 32 bits makes a lost upper half show: 2^40 + 3 * 400000 = 1099512827776.
    std::atomic<long long> large{1LL << 40};
    in_threads([&](int) {
        for (int i = 0; i < rounds; i++) {
            std::lock_guard<std::mutex> held(mutex);
            total++;
        }
        for (int i = 0; i < rounds; i++) {
            small.fetch_add(1);
            large += 3;
        }
    });
    std::printf("mutex %ld, atomic<int> %d, atomic<long long> %lld\n", total, small.load(), large.load());
}

void waits()
{
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> held(mutex);
    auto began = std::chrono::steady_clock::now();
    // The predicate is always false, so a spurious wakeup goes back to waiting and only the
    // timeout ends the call, returning false.
    bool woken = cv.wait_for(held, std::chrono::milliseconds(300), [] { return false; });
    auto took = std::chrono::steady_clock::now() - began;
    std::printf("wait_for %s after 300 ms at least %d\n", woken ? "woken" : "timed out",
                took >= std::chrono::milliseconds(300));
    std::shared_mutex shared;
    std::atomic<int> readers{0};
    // Four readers add 1 each and the writer then adds 100, so 104 is printed.
    in_threads([&](int) {
        std::shared_lock<std::shared_mutex> reading(shared);
        readers++;
        std::this_thread::yield();
    });
    {
        std::unique_lock<std::shared_mutex> writing(shared);
        readers += 100;
    }
    std::atomic<int> flag{0};
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        flag = 1;
        flag.notify_one();
    });
    // Returns at once if flag is already 1, so a notify that comes before this wait is not missed.
    flag.wait(0);
    waker.join();
    std::printf("shared_mutex %d, atomic wait woken %d\n", readers.load(), flag.load());
}

struct Object {
    static std::atomic<int> alive;
    Object() { alive++; }
    ~Object() { alive--; }
};
std::atomic<int> Object::alive{0};

void shared()
{
    auto object = std::make_shared<Object>();
    std::weak_ptr<Object> weak = object;
    in_threads([&](int) {
        // Both pointers raise the strong count and drop it again within each pass, so a count
        // other than 1 after the join means an update was lost.
        for (int i = 0; i < rounds / 10; i++) {
            std::shared_ptr<Object> copy = object;
            std::shared_ptr<Object> locked = weak.lock();
        }
    });
    long count = object.use_count();
    // Drops the last strong reference; weak does not keep the object alive, so it expires here.
    object.reset();
    std::printf("shared_ptr count back to %ld, object destroyed %d, weak expired %d\n", count, Object::alive == 0,
                weak.expired());
}

void exceptions()
{
    std::atomic<int> caught{0};
    in_threads([&](int n) {
        for (int i = 0; i < 1000; i++) {
            try {
                throw std::runtime_error("thread " + std::to_string(n));
            } catch (const std::runtime_error &e) {
                // Counts a catch only if the message names the catching thread: 4 * 1000 = 4000
                // when none are mixed up.
                caught += e.what() == "thread " + std::to_string(n);
            }
        }
    });
    std::promise<int> promise;
    auto future = promise.get_future();
    std::thread thrower([&] {
        try {
            throw std::logic_error("from another thread");
        } catch (...) {
            // Stores the exception in the shared state, from which future.get() rethrows it in the
            // calling thread.
            promise.set_exception(std::current_exception());
        }
    });
    thrower.join();
    std::string what;
    try {
        future.get();
    } catch (const std::logic_error &e) {
        what = e.what();
    }
    auto answer = std::async(std::launch::async, [] { return 6 * 7; });
    std::printf("caught %d, through a promise: %s, async %d\n", caught.load(), what.c_str(), answer.get());
}

std::atomic<int> destroyed_in_own_thread{0};
struct PerThread {
    // Set on the thread that constructs the object, for the destructor to compare with the thread
    // it runs on.
    std::thread::id owner = std::this_thread::get_id();
    ~PerThread() { destroyed_in_own_thread += owner == std::this_thread::get_id(); }
};
thread_local PerThread per_thread;

void locals()
{
    // Naming the variable is what constructs it in each thread; its destructor finishes before
    // join returns, so the count is complete when printed.
    in_threads([](int) { (void)per_thread.owner; });
    std::printf("thread_local destructors run in their threads %d\n", destroyed_in_own_thread.load());
}

} // namespace

int main()
{
    counted();
    waits();
    shared();
    exceptions();
    locals();
}
