#pragma once

// A packaged Linux build links libstdc++ and libgcc statically so that it needs only the C
// library. GCC 12's static archives, built against glibc 2.36, reference two functions that
// glibc gained after 2.34: libgcc's unwinder calls _dl_find_object (2.35) and libstdc++'s
// random_device names arc4random (2.36). Either reference alone makes the loader of an older
// glibc refuse the whole program. The build routes both references here with
// -Wl,--wrap (see QUARN_STATIC_RUNTIME in CMakeLists.txt); these replacements use only
// interfaces glibc 2.34 has.

#include <dlfcn.h>

#include <cstdint>

// Only glibc 2.35 and later declare _dl_find_object; elsewhere there is nothing to replace.
#if defined(__GLIBC__) && defined(DLFO_EH_SEGMENT_TYPE)
#define QUARN_HAS_GLIBC_BASELINE 1

namespace quarn::compat {

// What glibc's _dl_find_object yields, found by walking the loaded objects with
// dl_iterate_phdr as libgcc did before glibc 2.35: 0 and `result` filled (all but the link
// map, which the unwinder does not read) when `address` lies in a loaded segment of some
// object, else -1.
int find_object(void* address, dl_find_object* result);

// 32 bits from the kernel's random source, like arc4random.
std::uint32_t random_u32();

}  // namespace quarn::compat

#endif
