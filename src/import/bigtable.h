#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Storage for the import's large tables (a file's fields and rows, the rows read, the rows to add). Each
// page the process touches for the first time costs a page fault, and a fault is dear (the more so in a
// virtual machine): a table of 65,535 rows spans thousands of 4 KiB pages. A large table is therefore
// mapped in whole 2 MiB runs that the kernel may back with huge pages, one fault for each; where it
// does not, the table costs what it would anyway. Small tables take the ordinary allocator.

inline constexpr size_t BigTableBytes = 512 * 1024; // from this size on, a table is mapped

// A run of at least `bytes` aligned to 2 MiB and marked for huge pages, or null when none can be mapped;
// given back with BigTableUnmap and the same size.
void* BigTableMap(size_t bytes);
void BigTableUnmap(void* at, size_t bytes) noexcept;

template <class T> struct BigTableAllocator {
    using value_type = T;
    BigTableAllocator() = default;
    template <class U> BigTableAllocator(const BigTableAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n * sizeof(T) < BigTableBytes) {
            return std::allocator<T>().allocate(n);
        }
        void* at = BigTableMap(n * sizeof(T));
        if (at == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(at);
    }
    void deallocate(T* at, size_t n) noexcept {
        if (n * sizeof(T) < BigTableBytes) {
            std::allocator<T>().deallocate(at, n);
        } else {
            BigTableUnmap(at, n * sizeof(T));
        }
    }
    template <class U> bool operator==(const BigTableAllocator<U>&) const noexcept { return true; }
};

template <class T> using BigTable = std::vector<T, BigTableAllocator<T>>;
