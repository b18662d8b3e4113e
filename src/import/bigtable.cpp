#include "import/bigtable.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

constexpr size_t HugePage = 2 * 1024 * 1024;

size_t WholeHugePages(size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void* BigTableMap(size_t bytes) {
    const size_t size = WholeHugePages(bytes);
    // One huge page more than needed, so that an aligned run lies inside; the ends are given back.
    void* mapped = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const uintptr_t tail = aligned + size;
    const uintptr_t end = start + size + HugePage;
    if (end > tail) {
        munmap(reinterpret_cast<void*>(tail), end - tail);
    }
    // Only advice: a kernel without transparent huge pages maps the run in ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void BigTableUnmap(void* at, size_t bytes) noexcept {
    munmap(at, WholeHugePages(bytes));
}
