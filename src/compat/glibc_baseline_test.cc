#include "compat/glibc_baseline.h"

#ifdef QUARN_HAS_GLIBC_BASELINE

#include <sys/mman.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace quarn::compat {
namespace {

int function_in_this_program() {
  return 1;
}
int data_in_this_program = 2;

// The address of `name` inside the shared library `file` itself (a sanitizer's interceptor
// or a PLT entry in this program would otherwise stand in for it).
void* symbol_in(const char* file, const char* name) {
  void* library = dlopen(file, RTLD_LAZY);
  return library != nullptr ? dlsym(library, name) : nullptr;
}

// The replacement must agree with glibc's own _dl_find_object wherever this machine's glibc
// has one (2.35 and later) on what the unwinder reads: the mapping and the unwind table.
TEST(GlibcBaselineTest, FindObjectAgreesWithGlibc) {
  int on_stack = 0;
  struct Case {
    std::string what;
    void* address;
  } cases[] = {
      {"code of this program", reinterpret_cast<void*>(&function_in_this_program)},
      {"data of this program", &data_in_this_program},
      {"code of the C library", symbol_in("libc.so.6", "strtod")},
      {"code of the math library", symbol_in("libm.so.6", "cbrt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.address, nullptr);
    dl_find_object expected{}, actual{};
    ASSERT_EQ(_dl_find_object(c.address, &expected), 0);
    ASSERT_EQ(find_object(c.address, &actual), 0);
    EXPECT_NE(actual.dlfo_eh_frame, nullptr);
    EXPECT_EQ(actual.dlfo_eh_frame, expected.dlfo_eh_frame);
    EXPECT_EQ(actual.dlfo_map_start, expected.dlfo_map_start);
    EXPECT_LE(actual.dlfo_map_start, c.address);
    EXPECT_GT(actual.dlfo_map_end, c.address);
#if DLFO_STRUCT_HAS_EH_DBASE
    EXPECT_EQ(actual.dlfo_eh_dbase, expected.dlfo_eh_dbase);
#endif
  }
  // The stack and a fresh anonymous mapping belong to no object.
  void* anonymous = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  for (void* outside : {static_cast<void*>(&on_stack), anonymous}) {
    dl_find_object result{};
    EXPECT_EQ(_dl_find_object(outside, &result), -1);
    EXPECT_EQ(find_object(outside, &result), -1);
  }
  munmap(anonymous, 4096);
}

// Every bit of the word is random: a value filled only in part would leave a bit fixed.
TEST(GlibcBaselineTest, RandomWordsVaryInEveryBit) {
  std::uint32_t ever_set = 0, ever_clear = 0;
  for (int i = 0; i < 256; ++i) {
    std::uint32_t value = random_u32();
    ever_set |= value;
    ever_clear |= ~value;
  }
  EXPECT_EQ(ever_set, UINT32_MAX);
  EXPECT_EQ(ever_clear, UINT32_MAX);
}

}  // namespace
}  // namespace quarn::compat

#endif
