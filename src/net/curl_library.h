#pragma once

// The library found at run time may be older than these headers, so the options that
// every version knows stay usable without deprecation warnings.
#define CURL_DISABLE_DEPRECATION
#include <curl/curl.h>

#include "utils/error.h"

namespace quarn {

// The libcurl entry points the HTTP client uses. They are resolved at run time on the
// first request, so that a process that makes none never loads libcurl and its many
// dependencies.
struct CurlApi {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_free) free;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_version_info) version_info;
  // libcurl 7.80 and later; nullptr before.
  const char* (*url_strerror)(CURLUcode) = nullptr;
  // The handle of the loaded library, through which the libraries it loaded in turn (its TLS
  // library) are reached.
  void* library = nullptr;
};

// Loads and initialises libcurl on the first call; later calls give the same table, or
// the same error when loading failed.
Result<const CurlApi*> http_library();

// Releases the HTTP library's process-wide state if a request ever loaded it.
void shutdown_http_library();

}  // namespace quarn
