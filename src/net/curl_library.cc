#include "net/curl_library.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#ifndef QUARN_CURL_LIBRARY
#ifdef __APPLE__
#define QUARN_CURL_LIBRARY "libcurl.4.dylib"
#else
#define QUARN_CURL_LIBRARY "libcurl.so.4"
#endif
#endif

namespace quarn {
namespace {

std::string last_dl_error() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return false;
  function = reinterpret_cast<Function>(symbol);
  return true;
}

Result<CurlApi> load_library() {
  void* library = dlopen(QUARN_CURL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    return fail("Failed to load " QUARN_CURL_LIBRARY ": " + last_dl_error());
  }
  CurlApi api{};
  decltype(&curl_global_init) global_init = nullptr;
  const bool complete = resolve(library, "curl_global_init", global_init) &&
                        resolve(library, "curl_global_cleanup", api.global_cleanup) &&
                        resolve(library, "curl_version_info", api.version_info) &&
                        resolve(library, "curl_easy_init", api.easy_init) &&
                        resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                        resolve(library, "curl_easy_perform", api.easy_perform) &&
                        resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                        resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                        resolve(library, "curl_easy_strerror", api.easy_strerror) &&
                        resolve(library, "curl_url", api.url) &&
                        resolve(library, "curl_url_set", api.url_set) &&
                        resolve(library, "curl_url_get", api.url_get) &&
                        resolve(library, "curl_url_cleanup", api.url_cleanup) &&
                        resolve(library, "curl_free", api.free) &&
                        resolve(library, "curl_slist_append", api.slist_append) &&
                        resolve(library, "curl_slist_free_all", api.slist_free_all);
  if (complete) resolve(library, "curl_url_strerror", api.url_strerror);
  if (!complete) {
    std::string message = "Unusable " QUARN_CURL_LIBRARY ": " + last_dl_error();
    dlclose(library);
    return fail(std::move(message));
  }
  if (CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    std::string message = std::string("Failed to initialise libcurl: ") + api.easy_strerror(code);
    dlclose(library);
    return fail(std::move(message));
  }
  // The library stays loaded to the end of the process: libraries it pulled in may have
  // registered exit handlers.
  api.library = library;
  return api;
}

// Empty until the first request; then the loaded table or the reason it is missing.
std::optional<Result<CurlApi>>& library_state() {
  static std::optional<Result<CurlApi>> state;
  return state;
}

}  // namespace

Result<const CurlApi*> http_library() {
  std::optional<Result<CurlApi>>& state = library_state();
  if (!state) state = load_library();
  if (!*state) return fail((*state).error());
  return &**state;
}

void shutdown_http_library() {
  std::optional<Result<CurlApi>>& state = library_state();
  if (!state || !*state) return;
  (*state)->global_cleanup();
  state = Result<CurlApi>(tl::unexpect, Error("The HTTP library was shut down"));
}

}  // namespace quarn
