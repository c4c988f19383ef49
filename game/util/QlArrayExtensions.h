#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace th {

struct QlArrayExtensions {
    // Shuffles `array` in place and returns it: a Fisher-Yates shuffle from
    // the back with a new generator seeded from the clock. Arrays of zero or
    // one element are returned untouched, without drawing.
    template <class T> static std::vector<T>& RandomSelf(std::vector<T>& array) {
        if (array.size() < 2) return array;
        ::th::Random rng(ClockSeed());
        for (std::size_t n = array.size(); n >= 2; --n) {
            const auto k = static_cast<std::size_t>(rng.Range(0, static_cast<int>(n)));
            std::swap(array[n - 1], array[k]);
        }
        return array;
    }

    // A shuffled copy; `array` is left as it is.
    template <class T> static std::vector<T> Random(const std::vector<T>& array) {
        std::vector<T> copy = array;
        RandomSelf(copy);
        return copy;
    }

    // A copy without the element at `index`. An index outside the array is
    // logged as an error and gives an unchanged copy.
    template <class T> static std::vector<T> RemoveAt(const std::vector<T>& array, int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= array.size()) {
            Log::Error("RemoveAt: index " + std::to_string(index) + " is outside an array of " +
                       std::to_string(array.size()));
            return array;
        }
        std::vector<T> out;
        out.reserve(array.size() - 1);
        out.insert(out.end(), array.begin(), array.begin() + index);
        out.insert(out.end(), array.begin() + index + 1, array.end());
        return out;
    }

    // The enabled components, in their order; null pointers and Refs to
    // destroyed components are dropped.
    template <class T>
    requires std::is_base_of_v<Component, T>
    static std::vector<T*> RemoveDisable(const std::vector<T*>& array) {
        std::vector<T*> out;
        for (T* c : array) {
            if (c && c->enabled()) out.push_back(c);
        }
        return out;
    }
    template <class T>
    requires std::is_base_of_v<Component, T>
    static std::vector<Ref<T>> RemoveDisable(const std::vector<Ref<T>>& array) {
        std::vector<Ref<T>> out;
        for (const Ref<T>& r : array) {
            if (T* c = r.Get(); c && c->enabled()) out.push_back(r);
        }
        return out;
    }

private:
    static std::uint32_t ClockSeed();
};

} // namespace th
