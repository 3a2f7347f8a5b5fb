// Storage for the large fixed-capacity arrays of a run, zero at the start and
// resident only where the run uses it. The capacities are set for the largest
// runs (30000 observations of 41 points, 220 output times), while one rotation
// uses a small part of them. Filling such an array with zeros on allocation
// would make every page of it resident; memory from calloc is zero already
// (large blocks are fresh pages of the system), and a page costs memory only
// once the run reads or writes it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace hv::util {

template <class T> struct ZeroedAllocator {
    // Value-initialising these types writes zero bits, which calloc has
    // already put there.
    static_assert(std::is_arithmetic_v<T>, "zero bits must be the value-initialised element");
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U> explicit ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    // The element is zero already; writing it would touch its page.
    template <class U> void construct(U*) noexcept {}
    template <class U, class A, class... B> void construct(U* p, A&& a, B&&... b) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<B>(b)...);
    }

    template <class U> bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
};

// A zero-filled vector of fixed size. Only ever size it when it is made:
// growing it again after shrinking would leave old values in the elements
// that value-initialisation should have zeroed.
template <class T> using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

} // namespace hv::util
