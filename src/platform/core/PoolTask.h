#pragma once
#include <QThreadPool>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

// Runs Work on the global thread pool; its result (or exception) comes from the future returned.
template <class F> auto StartOnPool(F &&Work) -> std::future<std::invoke_result_t<std::decay_t<F> &>>
{
    using TResult = std::invoke_result_t<std::decay_t<F> &>;
    auto task = std::make_shared<std::packaged_task<TResult()>>(std::forward<F>(Work));
    auto result = task->get_future();
    QThreadPool::globalInstance()->start([task] { (*task)(); });
    return result;
}
