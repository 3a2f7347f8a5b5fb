// Fortran-order array views: 1-based indices, first index fastest, extents set
// at run time. The grid arrays are indexed (longitude, latitude, level, time).
// Indices are checked against their extents when HELVOX_BOUNDS_CHECK is defined
// (Debug builds).
#pragma once

#include "util/zeroed.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <vector>

namespace hv::util {

template <class T, int Rank> class View {
    static_assert(Rank >= 1 && Rank <= 6);

  public:
    View() = default;
    template <class... E>
    requires(sizeof...(E) == Rank) View(T* data, E... extents)
        : p_(data), n_{static_cast<std::ptrdiff_t>(extents)...} {
        std::ptrdiff_t s = 1;
        for (int d = 0; d < Rank; ++d) {
            stride_[d] = s;
            s *= n_[d];
        }
    }

    // A view of const elements of the same array.
    template <class U>
    requires(std::is_same_v<T, const U>) View(const View<U, Rank>& v) : p_(v.data()) {
        std::ptrdiff_t s = 1;
        for (int d = 0; d < Rank; ++d) {
            n_[d] = v.extent(d + 1);
            stride_[d] = s;
            s *= n_[d];
        }
    }

    template <class... I>
    requires(sizeof...(I) == Rank) T& operator()(I... idx) const {
        const std::ptrdiff_t i[Rank] = {static_cast<std::ptrdiff_t>(idx)...};
        std::ptrdiff_t off = 0;
        for (int d = 0; d < Rank; ++d) {
#ifdef HELVOX_BOUNDS_CHECK
            if (i[d] < 1 || i[d] > n_[d]) {
                std::fprintf(stderr, "array index %td of dimension %d outside 1:%td\n", i[d], d + 1,
                             n_[d]);
                std::abort();
            }
#endif
            off += (i[d] - 1) * stride_[d];
        }
        return p_[off];
    }

    std::ptrdiff_t extent(int dim) const { return n_[dim - 1]; } // dim is 1-based
    std::ptrdiff_t size() const {
        std::ptrdiff_t s = 1;
        for (auto e : n_) s *= e;
        return s;
    }
    T* data() const { return p_; }
    std::span<T> flat() const { return {p_, static_cast<std::size_t>(size())}; }

  private:
    T* p_ = nullptr;
    std::array<std::ptrdiff_t, Rank> n_{};
    std::array<std::ptrdiff_t, Rank> stride_{};
};

// An owning array with fixed capacities that hands out views. Allocated once
// (by the driver at start-up), zero-filled, and resident only where used;
// views may use smaller leading extents only by building a View on data()
// with the run's extents.
template <class T, int Rank> class Array {
  public:
    Array() = default;
    template <class... E>
    requires(sizeof...(E) == Rank) explicit Array(E... extents)
        : store_((static_cast<std::size_t>(extents) * ...)), view_(store_.data(), extents...) {}

    Array(const Array& o) : store_(o.store_), view_(o.view_) { rebind(); }
    Array& operator=(const Array& o) {
        store_ = o.store_;
        view_ = o.view_;
        rebind();
        return *this;
    }
    Array(Array&&) noexcept = default;
    Array& operator=(Array&&) noexcept = default;

    template <class... I> T& operator()(I... idx) { return view_(idx...); }
    template <class... I> const T& operator()(I... idx) const { return view_(idx...); }
    // A const array hands out views of const elements only.
    View<T, Rank> view() { return view_; }
    View<const T, Rank> view() const { return view_; }
    std::ptrdiff_t extent(int dim) const { return view_.extent(dim); }
    std::ptrdiff_t size() const { return view_.size(); }
    T* data() { return store_.data(); }
    const T* data() const { return store_.data(); }
    // Every element in storage order.
    T* begin() { return store_.data(); }
    T* end() { return store_.data() + store_.size(); }
    const T* begin() const { return store_.data(); }
    const T* end() const { return store_.data() + store_.size(); }

  private:
    void rebind() {
        View<T, Rank> v = view_;
        // Same extents, new storage.
        rebind_impl(v, std::make_integer_sequence<int, Rank>{});
    }
    template <int... D> void rebind_impl(const View<T, Rank>& v, std::integer_sequence<int, D...>) {
        view_ = View<T, Rank>(store_.data(), v.extent(D + 1)...);
    }
    // Numbers start as untouched zero pages; other elements (texts) are
    // constructed as usual.
    std::conditional_t<std::is_arithmetic_v<T>, ZeroedVector<T>, std::vector<T>> store_;
    View<T, Rank> view_;
};

// All elements of a one-dimensional array as a plain sequence (element n of
// the array is entry n-1), for routines that walk a whole column.
template <class T> std::span<T> all(Array<T, 1>& a) {
    return {a.data(), static_cast<std::size_t>(a.size())};
}
template <class T> std::span<const T> all(const Array<T, 1>& a) {
    return {a.data(), static_cast<std::size_t>(a.size())};
}

} // namespace hv::util
