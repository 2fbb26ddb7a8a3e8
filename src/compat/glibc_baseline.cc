/*
 * Replaces glibc's _dl_find_object and arc4random with code built only on dl_iterate_phdr,
 * getrandom and /dev/urandom; the wrapped C symbols at the end forward to them. find_object hands
 * a Search record to dl_iterate_phdr, whose callback visit fills the caller's result for the first
 * object with a loaded segment containing the address. random_u32 fills a word piecewise and
 * aborts when no bytes can be had.
 */
#include "compat/glibc_baseline.h"

#ifdef QUARN_HAS_GLIBC_BASELINE

#include <fcntl.h>
#include <link.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarn::compat {
namespace {

// Passed to visit through dl_iterate_phdr's void pointer: the address in, the caller's output, and
// whether any object claimed it.
struct Search {
  std::uintptr_t address;
  dl_find_object* result;
  bool found;
};

int visit(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  // The map spans every PT_LOAD segment, gaps included: segments at 0x1000–0x2000 and
  // 0x3000–0x3800 give 0x1000 to 0x3800.
  std::uintptr_t start = UINTPTR_MAX, end = 0;
  bool contains = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    std::uintptr_t from = info->dlpi_addr + segment.p_vaddr;
    std::uintptr_t to = from + segment.p_memsz;
    if (from < start) start = from;
    if (to > end) end = to;
    if (search->address >= from && search->address < to) contains = true;
  }
  // Returning 0 lets dl_iterate_phdr go on to the next object; the 1 below stops the walk.
  if (!contains) return 0;

  dl_find_object* result = search->result;
  // Zeroing leaves every field not set here null, the link map among them.
  std::memset(result, 0, sizeof *result);
  result->dlfo_map_start = reinterpret_cast<void*>(start);
  result->dlfo_map_end = reinterpret_cast<void*>(end);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type == DLFO_EH_SEGMENT_TYPE) {
      result->dlfo_eh_frame = reinterpret_cast<void*>(info->dlpi_addr + segment.p_vaddr);
    }
#if DLFO_STRUCT_HAS_EH_DBASE
    // The base of DW_EH_PE_datarel pointers is the object's GOT, as glibc reports it.
    if (segment.p_type == PT_DYNAMIC) {
      auto* entry = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + segment.p_vaddr);
      // The dynamic array ends at DT_NULL.
      for (; entry->d_tag != DT_NULL; ++entry) {
        if (entry->d_tag == DT_PLTGOT)
          result->dlfo_eh_dbase = reinterpret_cast<void*>(entry->d_un.d_ptr);
      }
    }
#endif
  }
  search->found = true;
  return 1;
}

}  // namespace

int find_object(void* address, dl_find_object* result) {
  Search search{reinterpret_cast<std::uintptr_t>(address), result, false};
  dl_iterate_phdr(visit, &search);
  return search.found ? 0 : -1;
}

std::uint32_t random_u32() {
  std::uint32_t value;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked; the loop retries after EINTR and continues from
  // the bytes already filled.
  while (filled < sizeof value) {
    ssize_t got = getrandom(bytes + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == ENOSYS) {
      // A kernel before 3.17: the same source through its device.
      int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      if (device < 0) std::abort();
      while (filled < sizeof value) {
        ssize_t read_now = read(device, bytes + filled, sizeof value - filled);
        if (read_now > 0) {
          filled += static_cast<std::size_t>(read_now);
        } else if (read_now == 0 || errno != EINTR) {
          std::abort();
        }
      }
      close(device);
    } else if (got == 0 || errno != EINTR) {
      std::abort();  // as arc4random, which cannot report a failure
    }
  }
  return value;
}

}  // namespace quarn::compat

extern "C" int __wrap__dl_find_object(void* address, dl_find_object* result) {
  return quarn::compat::find_object(address, result);
}

extern "C" std::uint32_t __wrap_arc4random() {
  return quarn::compat::random_u32();
}

#endif
