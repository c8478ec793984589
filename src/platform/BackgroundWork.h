#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <type_traits>
#include <utility>

// A counter that a task reads when it starts and checks after every wait: a newer start,
// a reset or a cancel moves it on, so the older task knows it must no longer touch state.
class WorkGeneration {
public:
    quint64 begin() { return ++m_current; }
    void cancel() { ++m_current; }
    quint64 current() const { return m_current; }
    bool isCurrent(quint64 token) const { return token == m_current; }

private:
    quint64 m_current = 0;
};

// Runs slow work on a worker thread while the awaiting coroutine stays on the main thread.
namespace BackgroundWork {

// What a void function gives back (QCoro tasks cannot hold std::monostate).
struct Done {};

template <typename R> using ValueOf = std::conditional_t<std::is_void_v<R>, Done, R>;

// Runs `work` on the thread pool and resumes on the awaiting (main) thread with its result.
// `work` must not touch main-thread objects; give it copies.
template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<ValueOf<R>> run(F work) {
    if constexpr (std::is_void_v<R>) {
        co_await QtConcurrent::run(std::move(work));
        co_return Done{};
    } else {
        co_return co_await QtConcurrent::run(std::move(work));
    }
}

// As run(), but the result is given only when `owner` still exists and, when `generation`
// is given, `token` is still its current value; otherwise nullopt, and the caller must
// return without touching state. `generation` must belong to `owner`.
template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<std::optional<ValueOf<R>>> runGuarded(QObject* owner, const WorkGeneration* generation,
                                                  quint64 token, F work) {
    QPointer<QObject> guard(owner);
    ValueOf<R> value = co_await run(std::move(work));
    if (!guard || (generation && !generation->isCurrent(token)))
        co_return std::nullopt;
    co_return std::optional<ValueOf<R>>(std::move(value));
}

template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
QCoro::Task<std::optional<ValueOf<R>>> runGuarded(QObject* owner, F work) {
    return runGuarded(owner, nullptr, 0, std::move(work));
}

} // namespace BackgroundWork
