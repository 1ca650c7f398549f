#pragma once

#include "common/errors.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

namespace dorvane {

// Puts the owned objects of a list in the order of order, which must name
// each of them exactly once; otherwise the list stays as it was and an
// Error is raised.
template <typename T>
void reorderOwned(std::vector<std::unique_ptr<T>> &list, const std::vector<T *> &order)
{
    if (order.size() != list.size())
        throw Error(QStringLiteral("The new order does not hold every item once"));
    std::vector<std::unique_ptr<T>> sorted;
    sorted.reserve(list.size());
    std::vector<bool> taken(list.size(), false);
    for (T *item : order) {
        const auto at = std::find_if(list.begin(), list.end(), [item](const std::unique_ptr<T> &p) {
            return p.get() == item;
        });
        const size_t index = size_t(at - list.begin());
        if (at == list.end() || taken[index])
            throw Error(QStringLiteral("The new order does not hold every item once"));
        taken[index] = true;
    }
    for (T *item : order) {
        const auto at = std::find_if(list.begin(), list.end(), [item](const std::unique_ptr<T> &p) {
            return p.get() == item;
        });
        sorted.push_back(std::move(*at));
    }
    list = std::move(sorted);
}

} // namespace dorvane
