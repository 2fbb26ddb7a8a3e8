// Legacy encodings through iconv, which glibc, macOS and GNU libiconv all provide.
#include "text/legacy_decoder.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "text/utf8.h"

namespace quarn {
namespace {

// What iconv_open returns on failure.
iconv_t no_converter() {
  return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

iconv_t open_converter(const Encoding& encoding) {
  for (const char* name : encoding.iconv_names) {
    if (name == nullptr) break;
    iconv_t converter = iconv_open("UTF-8", name);
    if (converter != no_converter()) return converter;
  }
  return no_converter();
}

// Nothing when this system's iconv does not know the encoding.
}  // namespace

bool legacy_decoder_available(const Encoding& encoding) {
  iconv_t converter = open_converter(encoding);
  if (converter == no_converter()) return false;
  iconv_close(converter);
  return true;
}

std::optional<std::string> decode_legacy(std::string_view in, const Encoding& encoding) {
  iconv_t converter = open_converter(encoding);
  if (converter == no_converter()) return std::nullopt;
  std::string out;
  out.reserve(in.size());
  std::array<char, 16384> buffer;
  char* source = const_cast<char*>(in.data());
  std::size_t source_left = in.size();
  while (true) {
    char* target = buffer.data();
    std::size_t target_left = buffer.size();
    std::size_t converted = iconv(converter, &source, &source_left, &target, &target_left);
    const int error = errno;
    out.append(buffer.data(), target - buffer.data());
    if (converted != static_cast<std::size_t>(-1) || error == E2BIG) {
      if (source_left == 0) break;
      continue;
    }
    if (error != EILSEQ) {  // a sequence cut short by the end of the body
      out += kReplacementCharacter;
      break;
    }
    auto byte = static_cast<unsigned char>(*source);
    if (encoding.c1_for_unassigned && byte >= 0x80 && byte <= 0x9F) {
      append_utf8(byte, out);
    } else {
      out += kReplacementCharacter;
    }
    ++source;
    --source_left;
  }
  char* target = buffer.data();
  std::size_t target_left = buffer.size();
  iconv(converter, nullptr, nullptr, &target, &target_left);  // ends a shifted state
  out.append(buffer.data(), target - buffer.data());
  iconv_close(converter);
  return out;
}

}  // namespace quarn
